/*
 * Turns a byte stream from one client into JSON-RPC messages and writes the answers back.
 * Connection::run feeds chunks to a MessageReader, which cuts whole bodies out of its buffer by
 * either framing; each body goes to handleMessage, which checks it, calls a handler and builds the
 * answer that send frames and writes. The reader keeps its position and skip state between calls,
 * so it must see the bytes in the order read.
 */
#include "server/json_rpc.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace jsonrpc {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

// Spaces and tabs go from both ends and a carriage return from the end only, so a line ended by
// CRLF loses it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

MessageReader::Next MessageReader::next(std::string& body) {
  // Drop what earlier messages used, now and then rather than after each one.
  if (used_ > 0 && used_ * 2 >= buffer_.size()) {
    // With 100 bytes held and 50 used, the 50 are erased; with 40 used nothing moves, keeping the
    // copying in proportion to the bytes read.
    buffer_.erase(0, used_);
    used_ = 0;
  }
  return framing_ == Framing::kLines ? nextLine(body) : nextFramed(body);
}

MessageReader::Next MessageReader::nextLine(std::string& body) {
  const size_t end = buffer_.find('\n', used_);
  if (end == std::string::npos) {
    // No LF yet and more than kMaxBody bytes waiting: all of it is dropped, and skipLine_ makes
    // the rest of that line be dropped when its LF arrives, so its tail is never taken for a
    // message.
    if (buffer_.size() - used_ > kMaxBody) {
      used_ = buffer_.size();
      skipLine_ = true;
      body = "message longer than " + std::to_string(kMaxBody) + " bytes";
      return Next::kBadFrame;
    }
    return Next::kNeedMore;
  }
  std::string_view line(buffer_.data() + used_, end - used_);
  used_ = end + 1;
  if (skipLine_) {
    skipLine_ = false;
    return next(body);
  }
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  // Blank lines, and lines of spaces or tabs, are passed over rather than reported as bad frames.
  if (trim(line).empty())
    return next(body);
  body.assign(line);
  return Next::kMessage;
}

MessageReader::Next MessageReader::nextFramed(std::string& body) {
  // The body of a refused message may span many reads, so only what is buffered now is counted
  // off.
  if (skipBytes_ > 0) {
    const size_t n = std::min(skipBytes_, buffer_.size() - used_);
    used_ += n;
    skipBytes_ -= n;
    if (skipBytes_ > 0)
      return Next::kNeedMore;
  }
  const size_t headersEnd = buffer_.find("\r\n\r\n", used_);
  if (headersEnd == std::string::npos) {
    if (buffer_.size() - used_ <= kMaxHeader)
      return Next::kNeedMore;
    used_ = buffer_.size();
    body = "header longer than " + std::to_string(kMaxHeader) + " bytes";
    return Next::kBadFrame;
  }
  const std::string_view headers(buffer_.data() + used_, headersEnd - used_);
  const size_t bodyStart = headersEnd + 4;
  std::optional<size_t> length;
  std::string problem;
  size_t from = 0;
  // The last header line has no CRLF after it, so the loop runs while from <= size: for
  // "Content-Length: 5" (17 bytes) find gives npos, the line is all 17 bytes, and from becomes 19,
  // ending the loop. An empty header block yields one empty line and so the colon error.
  while (from <= headers.size() && problem.empty()) {
    const size_t lineEnd = std::min(headers.find("\r\n", from), headers.size());
    const std::string_view line = headers.substr(from, lineEnd - from);
    from = lineEnd + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      problem = "header line without a colon";
      break;
    }
    // Other headers are ignored; a repeated Content-Length overwrites the earlier value.
    if (!equalsIgnoringCase(trim(line.substr(0, colon)), "Content-Length"))
      continue;
    const std::string_view digits = trim(line.substr(colon + 1));
    size_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole trimmed value must be digits: "12abc" parses 12 but stops early, a sign or empty
    // value is refused, and a value too large for size_t gives result_out_of_range.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
      problem = "Content-Length is not a number";
    else
      length = n;
  }
  if (problem.empty() && !length)
    problem = "no Content-Length header";
  if (problem.empty() && *length > kMaxBody)
    problem = "Content-Length over " + std::to_string(kMaxBody) + " bytes";
  if (!problem.empty()) {
    // The headers are dropped, and a body too large to take is skipped as it arrives, so that
    // the next message is read from its start.
    used_ = bodyStart;
    if (length && *length > kMaxBody)
      skipBytes_ = *length;
    body = problem;
    return Next::kBadFrame;
  }
  if (buffer_.size() - bodyStart < *length)
    return Next::kNeedMore;
  body.assign(buffer_, bodyStart, *length);
  used_ = bodyStart + *length;
  return Next::kMessage;
}

// The length counts bytes, as std::string::size does, not characters.
std::string frame(Framing framing, const std::string& body) {
  if (framing == Framing::kLines)
    return body + "\n";
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

namespace {

std::string dump(const nlohmann::json& message) {
  // Text from files need not be UTF-8; the client gets U+FFFD in its place rather than no answer.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string errorResponse(const nlohmann::json& id, int32_t code, const std::string& message) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

std::string resultResponse(const nlohmann::json& id, const nlohmann::json& result) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::optional<std::string> handleMessage(const std::string& body, const Handlers& handlers) {
  // Parsing without exceptions yields a discarded value on bad text, answered as a parse error
  // with a null id.
  nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
  if (message.is_discarded())
    return errorResponse(nullptr, kParseError, "Parse error");
  if (!message.is_object())
    return errorResponse(nullptr, kInvalidRequest, "Invalid Request: not a JSON object");
  const auto idField = message.find("id");
  const bool hasId = idField != message.end();
  // A string, an integer or null can be echoed back; any other id, such as 1.5 or an object, makes
  // the message invalid and is answered with a null id.
  const bool idUsable =
      !hasId || idField->is_string() || idField->is_number_integer() || idField->is_null();
  const nlohmann::json id = hasId && idUsable ? *idField : nlohmann::json();
  const auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0" || !idUsable)
    return errorResponse(id, kInvalidRequest, "Invalid Request: not a JSON-RPC 2.0 message");
  const auto method = message.find("method");
  if (method == message.end()) {
    // No method but an id and a result or error: an answer to a request the server sent, handed on
    // and not answered itself.
    if (hasId && (message.contains("result") || message.contains("error"))) {
      if (handlers.onResponse)
        handlers.onResponse(message);
      return std::nullopt;
    }
    return errorResponse(id, kInvalidRequest, "Invalid Request: no method");
  }
  if (!method->is_string())
    return errorResponse(id, kInvalidRequest, "Invalid Request: method is not a string");
  nlohmann::json params = nlohmann::json::object();
  // Some clients send "params": null with exit and shutdown; it means none.
  if (const auto p = message.find("params"); p != message.end() && !p->is_null()) {
    if (!p->is_object() && !p->is_array())
      return errorResponse(id, kInvalidRequest, "Invalid Request: params is not structured");
    params = *p;
  }
  const std::string name = *method;
  try {
    // Without an id the message is a notification: the handler runs and nothing is sent back.
    if (!hasId) {
      if (handlers.onNotification)
        handlers.onNotification(name, params);
      return std::nullopt;
    }
    return resultResponse(id, handlers.onRequest(name, params));
  } catch (const Error& e) {
    // A handler's Error becomes an error answer with its code and text; from a notification it is
    // dropped, since notifications get no answer.
    return hasId ? std::optional(errorResponse(id, e.code, e.what())) : std::nullopt;
  } catch (const nlohmann::json::exception& e) {
    // A parameter of the wrong type or missing: the handlers read what they need and let the
    // library say what was wrong.
    return hasId ? std::optional(errorResponse(id, kInvalidParams,
                                               std::string("Invalid params: ") + e.what()))
                 : std::nullopt;
  }
}

bool Connection::send(const std::string& body) {
  const std::string bytes = frame(framing_, body);
  size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from where it stopped; an
  // interrupted call is retried, and a failure or a zero write ends the client.
  while (done < bytes.size()) {
    const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Connection::sendRequest(const std::string& method, const nlohmann::json& params) {
  // Ids run "fmat-1", "fmat-2" and on, counted even when sending fails.
  return send(dump({{"jsonrpc", "2.0"},
                    {"id", "fmat-" + std::to_string(nextId_++)},
                    {"method", method},
                    {"params", params}}));
}

bool Connection::run(const Handlers& handlers, const std::function<bool()>& stop) {
  MessageReader reader(framing_);
  char chunk[65536];
  for (;;) {
    std::string body;
    MessageReader::Next next;
    // Every complete message already buffered is answered before the next read, and stop is asked
    // after each one, bad frames included.
    while ((next = reader.next(body)) != MessageReader::Next::kNeedMore) {
      std::optional<std::string> answer =
          next == MessageReader::Next::kMessage
              ? handleMessage(body, handlers)
              : errorResponse(nullptr, kParseError, "Parse error: " + body);
      if (answer && !send(*answer))
        return false;
      if (stop())
        return true;
    }
    // A read of 0 is the end of input; that or a failed read ends the loop with false.
    const ssize_t n = ::read(in_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    reader.feed(std::string_view(chunk, static_cast<size_t>(n)));
  }
}

}  // namespace jsonrpc
