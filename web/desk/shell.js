// The page's side of the bridge to the desktop program. Without the program
// (an ordinary browser) `inShell()` is false and every command rejects.

const bridge = globalThis.__TESSARY__ || null;

/** True when the page runs inside Tessary's own window. */
export function inShell() {
  return Boolean(bridge);
}

/**
 * Calls a shell command. Arguments are one object with named keys; bytes
 * (fl_write) travel as the body with their parameters in `options.headers`.
 * Rejects with the shell's plain message.
 */
export function invoke(name, args = {}, options = {}) {
  if (!bridge) return Promise.reject('This needs the Tessary desktop program.');
  return bridge.invoke(name, args, options);
}

/** Listens for a shell event ("tessary://opened", …); returns a function that stops listening. */
export function listen(event, handler) {
  return bridge ? bridge.listen(event, handler) : () => {};
}

/** This window's label: "main" for the library window. */
export function windowLabel() {
  return bridge ? bridge.label : 'main';
}

/** "1.0 (build 1162)" from "1.0.1162". */
export function versionText(version = bridge ? bridge.version : '1.0.1162') {
  const [major, minor, build] = String(version).split('.');
  return `${major}.${minor} (build ${build})`;
}
