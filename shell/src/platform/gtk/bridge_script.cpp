#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace tessary::gtk {

namespace {

// Each placeholder appears once and is replaced by JSON text, so it reads as a literal. For byte
// arguments, options.headers become lowercased, percent-encoded request headers. When listen is
// called after two payloads were queued for its event, both are redelivered on the next tick, so
// listen returns before its handler runs.
constexpr const char* script = R"JS((() => {
  if (window !== window.top) return;
  const label = __LABEL__;
  const version = __VERSION__;
  const setup = __SETUP__;
  const listeners = new Map();
  const queued = new Map();

  async function invoke(name, args = {}, options = {}) {
    const headers = { 'x-tessary-ipc': '1' };
    let body;
    if (args instanceof Blob) args = new Uint8Array(await args.arrayBuffer());
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      headers['content-type'] = 'application/octet-stream';
      for (const [key, value] of Object.entries((options && options.headers) || {})) {
        headers[key.toLowerCase()] = encodeURIComponent(String(value));
      }
      body = args;
    } else {
      headers['content-type'] = 'application/json';
      body = JSON.stringify(args ?? {});
    }
    let response;
    try {
      response = await fetch('tessary://app/ipc/' + encodeURIComponent(name), { method: 'POST', headers, body });
    } catch (err) {
      throw 'Couldn\u2019t reach Tessary: ' + String(err && err.message || err);
    }
    if (!response.ok) throw await response.text();
    const type = response.headers.get('content-type') || '';
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer());
    return response.json();
  }

  function deliver(event, payload) {
    const set = listeners.get(event);
    if (!set || set.size === 0) {
      if (!queued.has(event)) queued.set(event, []);
      queued.get(event).push(payload);
      return;
    }
    for (const handler of [...set]) {
      try { handler({ event, payload }); } catch (err) { console.error(err); }
    }
  }

  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    const waiting = queued.get(event);
    if (waiting) {
      queued.delete(event);
      setTimeout(() => waiting.forEach((payload) => deliver(event, payload)), 0);
    }
    return () => listeners.get(event).delete(handler);
  }

  Object.defineProperty(window, '__tessaryEvent', { value: deliver });
  Object.defineProperty(window, '__TESSARY_WINDOW', { value: setup && Object.freeze(setup) });
  Object.defineProperty(window, '__TESSARY__', {
    value: Object.freeze({ invoke, listen, label, version }),
  });
})();
)JS";

// Replaces only the first occurrence of the key.
void replace(std::string& text, const std::string& key, const std::string& value) {
  text.replace(text.find(key), key.size(), value);
}

}  // namespace

std::string bridge_script(const std::string& label, const std::string& version, const std::string& setup) {
  std::string out = script;
  // An empty setup (the library window) gives null. Parsing with exceptions off turns bad text
  // into a discarded value instead of throwing.
  nlohmann::json parsed = setup.empty() ? nlohmann::json(nullptr) : nlohmann::json::parse(setup, nullptr, false);
  // Any other JSON value, such as "[1]" or "3", becomes null, so window.__TESSARY_WINDOW is either
  // a frozen object or null.
  if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_null())) parsed = nullptr;
  replace(out, "__SETUP__", parsed.dump(-1, ' ', true));
  replace(out, "__LABEL__", nlohmann::json(label).dump(-1, ' ', true));
  replace(out, "__VERSION__", nlohmann::json(version).dump(-1, ' ', true));
  return out;
}

}  // namespace tessary::gtk
