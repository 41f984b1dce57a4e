// The HTML report's page: reads the report's data from the page itself and draws the summary, the
// map of the tree and the groups. It loads nothing: every text it shows comes from the data and is
// set as text, never parsed as markup.
(() => {
  'use strict';
  const svgNs = 'http://www.w3.org/2000/svg';  // the SVG namespace name; nothing is fetched
  const batchSize = 100;
  const app = document.getElementById('fm-app');
  window.addEventListener('error', (e) => {
    document.body.dataset.error = String(e.message);
  });

  const meta = JSON.parse(document.getElementById('fm-meta').textContent);
  const groups = JSON.parse(document.getElementById('fm-groups').textContent);
  const base = meta.baseDirectory;
  const summary = meta.summary;

  // ---- data: files, their duplicated lines, the tree of folders
  const files = meta.files.map(([path, lines, lang], index) => ({
    index,
    path,
    lang,
    lines: Math.max(lines, 1),
    rel: base && path.startsWith(base) ? path.slice(base.length) : path.replace(/^\.\//, ''),
    dup: 0,
    groups: [],
  }));
  const spans = files.map(() => []);
  groups.forEach((g, gi) => {
    for (const p of g[4]) {
      spans[p[0]].push([p[1], p[2]]);
      const list = files[p[0]].groups;
      if (list[list.length - 1] !== gi) list.push(gi);
    }
  });
  // A line in two places of a file counts once, as in the summary's duplicated lines.
  files.forEach((f, i) => {
    let end = 0;
    let total = 0;
    for (const [from, to] of spans[i].sort((a, b) => a[0] - b[0])) {
      if (to <= end) continue;
      total += to - Math.max(from, end + 1) + 1;
      end = to;
    }
    f.dup = Math.min(total, f.lines);
  });

  const folders = new Map();
  const makeFolder = (name, path, parent) => {
    const n = { name, path, parent, children: new Map(), files: [], lines: 0, dup: 0 };
    folders.set(path, n);
    return n;
  };
  const root = makeFolder(base || '.', '', null);
  for (const f of files) {
    const parts = f.rel.split('/');
    let n = root;
    for (let i = 0; i < parts.length - 1; ++i) {
      const name = parts[i] || '/';
      let c = n.children.get(name);
      if (!c) {
        c = makeFolder(name, n.path + parts[i] + '/', n);
        n.children.set(name, c);
      }
      n = c;
    }
    n.files.push(f);
    f.folder = n;
  }
  const sumUp = (n) => {
    for (const c of n.children.values()) {
      sumUp(c);
      n.lines += c.lines;
      n.dup += c.dup;
    }
    for (const f of n.files) {
      n.lines += f.lines;
      n.dup += f.dup;
    }
  };
  sumUp(root);

  // ---- small helpers
  const el = (tag, attrs, ...kids) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    for (const k of kids) e.append(k);
    return e;
  };
  const svg = (tag, attrs) => {
    const e = document.createElementNS(svgNs, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    return e;
  };
  const num = (n) => Number(n).toLocaleString('en-US');
  const pct = (part, whole) => (whole > 0 ? (100 * part) / whole : 0).toFixed(1) + ' %';
  const plural = (n, one, many) => num(n) + ' ' + (n === 1 ? one : many);
  const urlPath = (p) => p.split('/').map(encodeURIComponent).join('/');
  // Opened from the disk, the page knows its folder; served from elsewhere (a CI job's artifact),
  // the folder it was written to is the best guess of where the files sit beside it.
  const pageFolder = location.protocol === 'file:'
                         ? decodeURIComponent(location.pathname.replace(/[^/]*$/, ''))
                         : meta.reportFolder;
  // The file's path relative to the page's folder, both full paths.
  const relativeTo = (folder, path) => {
    if (!path.startsWith('/') || !folder.startsWith('/')) return path;
    const from = folder.split('/').filter(Boolean);
    const to = path.split('/').filter(Boolean);
    let same = 0;
    while (same < from.length && same < to.length - 1 && from[same] === to[same]) ++same;
    return '../'.repeat(from.length - same) + to.slice(same).join('/');
  };
  const placeLink = (p) => p[3] || urlPath(relativeTo(pageFolder, files[p[0]].path));
  // Green for none duplicated, through yellow, to red for all. The square root spreads the low
  // shares, which most files have, over more of the scale.
  const shareColour = (dup, lines) => {
    const share = Math.sqrt(lines > 0 ? dup / lines : 0);
    return 'hsl(' + Math.round(120 * (1 - share)) + ' 65% var(--map-light))';
  };

  // ---- the summary
  const kinds = new Map();
  const languages = new Map();
  for (const g of groups) {
    kinds.set(g[1], (kinds.get(g[1]) || 0) + 1);
    const lang = files[g[4][0][0]].lang;
    if (!languages.has(lang)) languages.set(lang, new Map());
    const row = languages.get(lang);
    row.set(g[1], (row.get(g[1]) || 0) + 1);
  }
  const renderSummary = () => {
    const linesAll = summary.processedLines + summary.copiedLines;
    const rows = [
      ['Files processed', num(summary.processedFiles)],
      ['Lines processed', num(linesAll)],
      ['Duplicated lines', num(summary.duplicatedLines) + ' (' +
           summary.duplicatedPercent.toFixed(1) + ' %)'],
      ['Groups', num(summary.groups) + (kinds.size ? ' (' + [...kinds].map(([k, n]) =>
                                                                  num(n) + ' ' + k).join(', ') + ')'
                                                   : '')],
      ['Similar fragments', num(summary.fragments)],
      ['Files excluded', num(summary.excludedFiles)],
    ];
    if (summary.baselineGroups > 0) rows.push(['Groups in the baseline', num(summary.baselineGroups)]);
    if (summary.threshold !== undefined) rows.push(['Threshold', summary.threshold + ' %']);
    const table = el('table', { class: 'summary' });
    for (const [k, v] of rows) table.append(el('tr', {}, el('th', { scope: 'row' }, k), el('td', {}, v)));
    const kindList = [...kinds.keys()];
    const byLang = el('table', { class: 'languages' },
                      el('caption', {}, 'Groups by language of their first place'),
                      el('tr', {}, el('th', {}, 'Language'),
                         ...kindList.map((k) => el('th', {}, k))));
    for (const [lang, row] of [...languages].sort((a, b) => a[0].localeCompare(b[0]))) {
      byLang.append(el('tr', {}, el('th', { scope: 'row' }, lang),
                       ...kindList.map((k) => el('td', {}, num(row.get(k) || 0)))));
    }
    return el('section', { id: 'fm-summary', 'aria-label': 'Summary' }, table,
              languages.size ? byLang : '');
  };

  // ---- the map: squarified rectangles, sized by lines
  const squarify = (items, x, y, w, h) => {
    const out = [];
    const total = items.reduce((s, i) => s + i.lines, 0);
    if (total <= 0 || w <= 0 || h <= 0) return out;
    const scale = (w * h) / total;
    let rest = items.map((item) => ({ item, area: item.lines * scale }));
    while (rest.length) {
      const side = Math.min(w, h);
      const worst = (sum, max, min) =>
        Math.max((side * side * max) / (sum * sum), (sum * sum) / (side * side * min));
      let sum = rest[0].area;
      let max = sum;
      let min = sum;
      let count = 1;
      while (count < rest.length) {
        const a = rest[count].area;
        const next = worst(sum + a, Math.max(max, a), Math.min(min, a));
        if (next > worst(sum, max, min)) break;
        sum += a;
        max = Math.max(max, a);
        min = Math.min(min, a);
        ++count;
      }
      const row = rest.slice(0, count);
      rest = rest.slice(count);
      if (w >= h) {
        const cw = sum / h;
        let cy = y;
        for (const e of row) {
          out.push({ item: e.item, x, y: cy, w: cw, h: e.area / cw });
          cy += e.area / cw;
        }
        x += cw;
        w -= cw;
      } else {
        const rh = sum / w;
        let cx = x;
        for (const e of row) {
          out.push({ item: e.item, x: cx, y, w: e.area / rh, h: rh });
          cx += e.area / rh;
        }
        y += rh;
        h -= rh;
      }
    }
    return out;
  };
  const itemsOf = (n) =>
    [...n.children.values(), ...n.files].filter((i) => i.lines > 0).sort((a, b) =>
        b.lines - a.lines || (a.rel || a.path).localeCompare(b.rel || b.path));

  let current = root;
  let selectedFile = null;
  const mapBox = el('div', { class: 'map', id: 'fm-map' });
  const crumbs = el('nav', { class: 'crumbs', 'aria-label': 'Folder' });

  const describe = (i) => (i.files ? i.path || i.name : i.rel) + ': ' + plural(i.lines, 'line', 'lines') +
                          ', ' + pct(i.dup, i.lines) + ' duplicated';
  // A rectangle smaller than this many square pixels is left out, and so is all inside it: a whole
  // kernel has some 70,000 files, and drawing each would keep the browser busy for minutes.
  const smallestArea = 48;
  const drawItems = (layer, n, x, y, w, h, top) => {
    for (const r of squarify(itemsOf(n), x, y, w, h)) {
      if (r.w * r.h < smallestArea || r.w < 2 || r.h < 2) continue;
      const i = r.item;
      const isFolder = !!i.files;
      const rect = svg('rect', {
        x: r.x.toFixed(1), y: r.y.toFixed(1), width: Math.max(r.w - 0.5, 0).toFixed(1),
        height: Math.max(r.h - 0.5, 0).toFixed(1),
        class: isFolder ? 'folder' : 'file',
      });
      if (isFolder) rect.dataset.folder = i.path;
      else rect.dataset.file = i.index;
      // A folder is tinted by its share too, which shows where its files are too small to draw.
      rect.setAttribute('fill', shareColour(i.dup, i.lines));
      if (top) {
        rect.setAttribute('tabindex', '0');
        rect.setAttribute('role', 'button');
        rect.setAttribute('aria-label', describe(i));
      }
      if (!isFolder && selectedFile === i) rect.classList.add('selected');
      layer.append(rect);
      const labelled = r.w > 48 && r.h > 16;
      if (labelled) {
        const label = svg('text', { x: (r.x + 3).toFixed(1), y: (r.y + 12).toFixed(1) });
        // Cut to the rectangle's width (about 6.5 pixels a character), so labels never overlap.
        const text = i.files ? i.name + '/' : i.rel.slice(i.rel.lastIndexOf('/') + 1);
        const room = Math.floor((r.w - 6) / 6.5);
        label.textContent = text.length <= room ? text : text.slice(0, Math.max(room - 1, 1)) + '\u2026';
        layer.append(label);
      }
      if (isFolder && r.w > 6 && r.h > 6) {
        const head = labelled ? 16 : 2;
        drawItems(layer, i, r.x + 2, r.y + head, r.w - 4, r.h - head - 2, false);
      }
    }
  };
  const renderMap = () => {
    const width = Math.max(mapBox.clientWidth || 0, 320);
    const height = Math.round(Math.min(Math.max(width * 0.4, 240), 520));
    const picture = svg('svg', {
      viewBox: '0 0 ' + width + ' ' + height, width, height, role: 'group',
      'aria-label': 'Map of ' + (current.path || current.name) + ', sized by lines, coloured by duplicated share',
    });
    drawItems(picture, current, 0, 0, width, height, true);
    mapBox.replaceChildren(picture);
    crumbs.replaceChildren();
    const chain = [];
    for (let n = current; n; n = n.parent) chain.unshift(n);
    chain.forEach((n, k) => {
      if (k) crumbs.append(' / ');
      const b = el('button', { type: 'button', 'data-folder': n.path }, n.name);
      if (n === current) b.setAttribute('aria-current', 'page');
      b.addEventListener('click', () => go(n.path, null));
      crumbs.append(b);
    });
    crumbs.append(el('span', { class: 'share' }, ' ' + plural(current.lines, 'line', 'lines') +
                     ', ' + pct(current.dup, current.lines) + ' duplicated'));
  };
  const activate = (target) => {
    if (target.dataset.folder !== undefined) go(target.dataset.folder, null);
    else if (target.dataset.file !== undefined) go(current.path, Number(target.dataset.file));
  };
  // What the pointer or the focus is on, said below the map rather than in a tooltip per
  // rectangle, which would double the elements of a large map.
  const pointed = el('p', { class: 'pointed', 'aria-live': 'polite' }, '\u00a0');
  const itemOf = (t) => t.dataset.folder !== undefined ? folders.get(t.dataset.folder)
                                                      : files[Number(t.dataset.file)];
  const point = (e) => {
    const t = e.target.closest && e.target.closest('rect');
    if (t && itemOf(t)) pointed.textContent = describe(itemOf(t));
  };
  mapBox.addEventListener('mouseover', point);
  mapBox.addEventListener('focusin', point);
  mapBox.addEventListener('click', (e) => {
    const t = e.target.closest('rect');
    if (t) activate(t);
  });
  mapBox.addEventListener('keydown', (e) => {
    if ((e.key === 'Enter' || e.key === ' ') && e.target.closest('rect')) {
      e.preventDefault();
      activate(e.target.closest('rect'));
    } else if ((e.key === 'Escape' || e.key === 'Backspace') && current.parent) {
      e.preventDefault();
      go(current.parent.path, null);
    }
  });

  // ---- the groups, drawn a batch at a time and each group's places when it is opened
  const list = el('ol', { class: 'groups', id: 'fm-groups-list' });
  const listTitle = el('h2', { id: 'fm-groups-title' });
  const more = el('button', { type: 'button', class: 'more' });
  let shown = [];
  let drawn = 0;

  // differs: the line numbers of the place that differ from the other places (renamed and
  // near-miss groups), marked in its quote.
  const renderPlace = (p, quoted, differs) => {
    const f = files[p[0]];
    const head = el('header', {}, el('a', { href: placeLink(p) }, f.rel),
                    el('span', { class: 'lines' }, ' lines ' + p[1] + '\u2013' + p[2]));
    if (!quoted) return el('li', {}, head);
    const code = el('pre', { class: 'code', tabindex: '0' });
    let line = p[1];
    for (const q of p[4]) {
      if (typeof q === 'number') {
        code.append(el('span', { class: 'skip' }, '\u2026 ' + plural(q, 'line', 'lines') + ' not shown\n'));
        line += q;
      } else {
        const number = line++;
        if (differs && differs.includes(number)) {
          code.append(el('span', { class: 'differs', title: 'differs from the other places' },
                         el('span', { class: 'ln' }, String(number)), q), '\n');
        } else {
          code.append(el('span', { class: 'ln' }, String(number)), q + '\n');
        }
      }
    }
    if (!p[4].length) code.append(el('span', { class: 'skip' }, 'The file can no longer be read.\n'));
    return el('figure', { class: 'place' }, head, code);
  };
  const renderPlaces = (details, g) => {
    const places = el('div', { class: 'places' });
    const rest = el('ul', { class: 'more-places' });
    g[4].forEach((p, i) => {
      const differs = g[5] ? g[5][i] : null;
      if (p.length > 4) places.append(renderPlace(p, true, differs));
      else rest.append(renderPlace(p, false, differs));
    });
    details.append(places);
    if (!places.childElementCount) {
      details.append(el('p', { class: 'hint' }, 'A page this large keeps the source of its ' +
                                                'larger groups only; these places link to their files:'),
                     rest);
    } else if (rest.childElementCount) {
      details.append(el('p', {}, 'The other ' + plural(rest.childElementCount, 'place', 'places') +
                            ' of this group:'), rest);
    }
  };
  const renderGroup = (gi) => {
    const g = groups[gi];
    const first = files[g[4][0][0]];
    const title = '#' + (gi + 1) + '  ' + plural(g[2], 'line', 'lines') + ' \u00d7 ' +
                  plural(g[4].length, 'place', 'places') + ' \u00b7 ' + g[1];
    const details = el('details', { 'data-group': gi },
                       el('summary', {}, el('strong', {}, title), ' ',
                          el('span', { class: 'first' }, first.rel + ':' + g[4][0][1]), ' ',
                          el('code', { class: 'key', title: 'group key' }, g[0])));
    details.addEventListener('toggle', () => {
      if (details.open && !details.dataset.drawn) {
        details.dataset.drawn = 'true';
        renderPlaces(details, g);
      }
    });
    return el('li', {}, details);
  };
  const drawMore = () => {
    const end = Math.min(drawn + batchSize, shown.length);
    const batch = document.createDocumentFragment();
    for (; drawn < end; ++drawn) batch.append(renderGroup(shown[drawn]));
    list.append(batch);
    more.hidden = drawn >= shown.length;
    more.textContent = 'Show ' + plural(Math.min(batchSize, shown.length - drawn), 'more group', 'more groups') +
                       ' (' + num(shown.length - drawn) + ' left)';
  };
  more.addEventListener('click', drawMore);
  if ('IntersectionObserver' in window) {
    new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting) && !more.hidden) drawMore();
    }).observe(more);
  }
  const renderGroups = () => {
    let scope;
    if (selectedFile) {
      shown = selectedFile.groups;
      scope = selectedFile.rel;
    } else if (current === root) {
      shown = groups.map((_, gi) => gi);
      scope = null;
    } else {
      const prefix = current.path;
      shown = [];
      groups.forEach((g, gi) => {
        if (g[4].some((p) => files[p[0]].rel.startsWith(prefix))) shown.push(gi);
      });
      scope = prefix;
    }
    listTitle.textContent = plural(shown.length, 'group', 'groups') + (scope ? ' touching ' + scope : '') +
                            ', largest first';
    list.replaceChildren();
    drawn = 0;
    drawMore();
    const firstGroup = list.querySelector('details');
    if (firstGroup) firstGroup.open = true;
  };

  // ---- where the reader is: #folder=PATH or #file=INDEX, so that the back button walks back
  const go = (folderPath, fileIndex) => {
    const hash = fileIndex !== null ? '#file=' + fileIndex
                                    : folderPath ? '#folder=' + encodeURIComponent(folderPath) : '';
    if (location.hash === hash || (!hash && !location.hash)) show();
    else location.hash = hash;
  };
  const show = () => {
    const m = /^#(folder|file)=(.*)$/.exec(location.hash);
    selectedFile = null;
    current = root;
    if (m && m[1] === 'folder' && folders.has(decodeURIComponent(m[2]))) {
      current = folders.get(decodeURIComponent(m[2]));
    } else if (m && m[1] === 'file' && files[Number(m[2])]) {
      selectedFile = files[Number(m[2])];
      current = selectedFile.folder;
    }
    renderMap();
    renderGroups();
  };
  window.addEventListener('hashchange', show);
  let resizing = false;
  window.addEventListener('resize', () => {
    if (resizing) return;
    resizing = true;
    requestAnimationFrame(() => {
      resizing = false;
      renderMap();
    });
  });

  document.title = 'Fragmatch report: ' + (base || '.');
  app.replaceChildren(
      el('header', { class: 'top' }, el('h1', {}, 'Duplicated code in ' + (base || '.')),
         el('p', {}, meta.tool.name + ' ' + meta.tool.version)),
      renderSummary(),
      el('section', { id: 'fm-map-section', 'aria-label': 'Map' },
         el('h2', {}, 'Map of the tree'),
         el('p', { class: 'hint' }, 'Rectangles are sized by lines and coloured from green (no line ' +
                                    'duplicated) to red (every line). Click a folder (or Tab to it and ' +
                                    'press Enter) to zoom in; Escape goes back up.'),
         crumbs, mapBox, pointed),
      el('section', { id: 'fm-groups-section', 'aria-label': 'Groups' }, listTitle, list, more));
  show();
  document.body.dataset.ready = 'true';
  // How long the page took to open, for the benchmark that loads a kernel's report.
  document.body.dataset.readyMs = String(Math.round(performance.now()));
})();
