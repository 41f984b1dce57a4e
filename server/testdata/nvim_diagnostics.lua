-- Opens FMAT_FILE in a headless Neovim, starts `FMAT_BIN --lsp` on FMAT_ROOT as its language
-- server, waits for diagnostics and writes them to FMAT_OUT, one line each:
-- "FIRST-LAST SOURCE SEVERITY MESSAGE" (lines from 0, as Neovim counts them).
local fmat, root = os.getenv('FMAT_BIN'), os.getenv('FMAT_ROOT')
local file, out = os.getenv('FMAT_FILE'), os.getenv('FMAT_OUT')

vim.cmd('edit ' .. vim.fn.fnameescape(file))
local buffer = vim.api.nvim_get_current_buf()
local config = { name = 'fragmatch', cmd = { fmat, '--lsp' }, root_dir = root }
local client
if vim.lsp.start then
  client = vim.lsp.start(config)
else
  -- Neovim before 0.8 has no vim.lsp.start: the same in two steps.
  client = vim.lsp.start_client(config)
  vim.lsp.buf_attach_client(buffer, client)
end

-- A guard against a server that never answers, not a measure of its speed.
vim.wait(60000, function() return #vim.diagnostic.get(buffer) > 0 end, 50)
local lines = {}
for _, d in ipairs(vim.diagnostic.get(buffer)) do
  table.insert(lines, string.format('%d-%d %s %d %s', d.lnum, d.end_lnum, d.source or '?',
                                    d.severity, d.message))
end
vim.fn.writefile(lines, out)
vim.lsp.stop_client(client)
vim.wait(10000, function() return vim.lsp.get_client_by_id(client) == nil end, 50)
vim.cmd('qall!')
