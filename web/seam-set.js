// A seam set: the named points where a lower module calls a capability
// built above it. The lower module declares the names with their defaults;
// the page's assembly (assemble.js) installs the real functions at start-up.
// A default keeps the lower module working alone (and in its tests).

/**
 * Makes a seam set from a table of default functions. `kind` names the set
 * in errors ("desk hook", "style seam"). Returns:
 * - `fns`: the installed functions by name (read it to call a seam),
 * - `set(impls)`: installs functions by name; an unknown name or a value
 *   that is not a function is a programming error and throws,
 * - `reset()`: puts every default back (for tests),
 * - `isDefault(name)`: whether a seam still has its default.
 */
export function seamSet(kind, defaults) {
  const fns = { ...defaults };
  const set = {
    kind,
    fns,
    defaults,
    set(impls) {
      for (const [name, fn] of Object.entries(impls)) {
        if (!Object.hasOwn(defaults, name)) throw new Error(`No ${kind} named ${name}`);
        if (typeof fn !== 'function') throw new Error(`The ${kind} ${name} needs a function`);
        fns[name] = fn;
      }
    },
    reset() {
      Object.assign(fns, defaults);
    },
    isDefault(name) {
      return fns[name] === defaults[name];
    },
  };
  made.push(set);
  return set;
}

const made = [];

/** Every seam set made so far (to check that the assembly leaves none unexplained). */
export function seamSets() {
  return [...made];
}
