// Gives node tests the browser globals the page's modules expect, backed by
// one jsdom window. Import it before the modules under test.
import { JSDOM } from 'jsdom';

const dom = new JSDOM('<!doctype html><html><head></head><body></body></html>', {
  url: 'https://tessary.test/',
  pretendToBeVisual: true,
});
const { window } = dom;

const GLOBALS = [
  'window', 'document', 'DOMParser', 'Node', 'NodeFilter', 'Element', 'HTMLElement',
  'HTMLTemplateElement', 'DocumentFragment', 'Text', 'XMLSerializer', 'getComputedStyle',
  'localStorage', 'sessionStorage', 'CustomEvent', 'KeyboardEvent', 'MouseEvent', 'Event',
  'requestAnimationFrame', 'cancelAnimationFrame',
];
for (const name of GLOBALS) {
  if (!(name in globalThis) || name === 'window' || name === 'document') {
    Object.defineProperty(globalThis, name, { value: window[name], configurable: true, writable: true });
  }
}

export { dom, window };
