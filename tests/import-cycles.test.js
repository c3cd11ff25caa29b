// The page's modules import each other without cycles: a cycle makes the
// order in which modules start depend on which one is loaded first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(fileURLToPath(new URL('../web', import.meta.url)));

function modules(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (name === 'vendor' || name === 'node_modules') continue;
    if (statSync(path).isDirectory()) modules(path, out);
    else if (name.endsWith('.js') && !name.endsWith('.test.js')) out.push(path);
  }
  return out;
}

// Static imports and re-exports only; a dynamic import() runs later and
// cannot take part in start-up order.
const STATIC = /^\s*(?:import|export)\s+(?:[^'"`;]*?\s+from\s+)?['"](\.{1,2}\/[^'"]+)['"]/gm;

/** The static relative imports of each module, as absolute paths. */
export function importGraph(files) {
  const graph = new Map();
  for (const file of files) {
    const text = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
    graph.set(file, [...text.matchAll(STATIC)].map((m) => resolve(dirname(file), m[1])));
  }
  return graph;
}

/** Every cycle found by a depth-first walk, each as the list of modules around it. */
export function findCycles(graph) {
  const cycles = [];
  const state = new Map(); // undefined: not seen, 1: on the path, 2: done
  const path = [];
  const visit = (node) => {
    state.set(node, 1);
    path.push(node);
    for (const next of graph.get(node) || []) {
      if (state.get(next) === 1) cycles.push([...path.slice(path.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(node, 2);
  };
  for (const node of graph.keys()) if (!state.has(node)) visit(node);
  return cycles;
}

test('the walk finds a cycle through three modules and none in a chain', () => {
  const cyclic = new Map([['a', ['b']], ['b', ['c']], ['c', ['a']]]);
  assert.deepEqual(findCycles(cyclic), [['a', 'b', 'c', 'a']]);
  assert.deepEqual(findCycles(new Map([['a', ['b']], ['b', ['c']], ['c', []]])), []);
});

test('no module of the page imports itself back through others', () => {
  const cycles = findCycles(importGraph(modules(web)));
  const shown = cycles.map((c) => c.map((f) => relative(web, f)).join(' → '));
  assert.deepEqual(shown, []);
});
