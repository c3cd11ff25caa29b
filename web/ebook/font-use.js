// Which faces and OpenType features the book's pages really use: every page
// laid out invisibly with the stylesheet, and the computed font of every
// element that shows text read back.
import { XHTML_NS } from './xml.js';
import { maybeYield } from './yielding.js';

const VARIANT_FEATURES = {
  'small-caps': ['smcp'],
  'all-small-caps': ['smcp', 'c2sc'],
  'petite-caps': ['pcap'],
  'all-petite-caps': ['pcap', 'c2pc'],
  unicase: ['unic'],
  'titling-caps': ['titl'],
  'lining-nums': ['lnum'],
  'oldstyle-nums': ['onum'],
  'proportional-nums': ['pnum'],
  'tabular-nums': ['tnum'],
  'diagonal-fractions': ['frac'],
  'stacked-fractions': ['afrc'],
  ordinal: ['ordn'],
  'slashed-zero': ['zero'],
  sub: ['subs'],
  super: ['sups'],
  'discretionary-ligatures': ['dlig'],
  'historical-ligatures': ['hlig'],
};

const NO_TEXT = new Set(['style', 'script', 'img', 'svg', 'br', 'hr']);

/** The variant a computed weight and style ask for: "regular", "italic", "bold" or "bolditalic". */
export function variantOf(weight, style) {
  const bold = (parseInt(weight, 10) || 400) > 500;
  const italic = Boolean(style) && style !== 'normal';
  return bold ? (italic ? 'bolditalic' : 'bold') : italic ? 'italic' : 'regular';
}

/** The families of a computed font-family list, unquoted and lower-cased. */
export function familiesOf(list) {
  const out = [];
  for (const m of String(list || '').matchAll(/\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^,]+))\s*(?:,|$)/g)) {
    const name = (m[1] ?? m[2] ?? m[3] ?? '').replace(/\\(.)/g, '$1').trim().toLowerCase();
    if (name) out.push(name);
  }
  return out;
}

/** The OpenType features a computed style asks for through font-variant and font-feature-settings. */
export function featuresOf(cs) {
  const out = new Set();
  // The shorthand reads "normal" only when its parts are normal; position
  // is asked apart, since not every engine counts it a part.
  const words = cs.fontVariant === 'normal' && cs.fontVariantPosition === 'normal' ? []
    : [cs.fontVariantCaps, cs.fontVariantNumeric, cs.fontVariantPosition, cs.fontVariantLigatures, cs.fontVariant]
      .filter(Boolean).join(' ').split(/\s+/);
  for (const w of words) for (const f of VARIANT_FEATURES[w] || []) out.add(f);
  const settings = String(cs.fontFeatureSettings || '');
  for (const m of settings.matchAll(/["']([A-Za-z0-9 ]{4})["']\s*(on|off|\d+)?/g)) {
    if (m[2] !== 'off' && m[2] !== '0') out.add(m[1]);
  }
  return out;
}

// Records a computed style's face and features for each of its families.
// Most elements share a few font styles: `seen` holds those recorded
// already, which would add nothing.
function record(uses, cs, seen) {
  const family = cs.fontFamily;
  const weight = cs.fontWeight;
  const style = cs.fontStyle;
  const shorthand = cs.fontVariant;
  const position = cs.fontVariantPosition;
  const settings = cs.fontFeatureSettings;
  const key = `${family}\n${weight}\n${style}\n${shorthand}\n${position}\n${settings}`;
  // A shorthand other than "normal" may not say everything its parts do.
  const exact = shorthand === 'normal';
  if (exact && seen.has(key)) return;
  if (exact) seen.add(key);
  const variant = variantOf(weight, style);
  const features = featuresOf(cs);
  for (const name of familiesOf(family)) {
    let use = uses.get(name);
    if (!use) uses.set(name, (use = { variants: new Set(), features: new Set() }));
    use.variants.add(variant);
    for (const f of features) use.features.add(f);
  }
}

const showsContent = (cs) => Boolean(cs.content) && cs.content !== 'none' && cs.content !== 'normal';

function ownText(el) {
  for (const child of el.childNodes) if (child.nodeType === 3 && child.data.trim()) return true;
  return false;
}

// The style rules of a stylesheet ({selector, style}), with nested rules
// (media, supports) read too; rules under a container query are marked,
// since they depend on the size of what holds them.
function rulesOf(rules, out = [], sized = false) {
  for (const rule of rules || []) {
    const inContainer = sized || rule.constructor?.name === 'CSSContainerRule';
    if (rule.selectorText) out.push({ selector: rule.selectorText, style: rule.style, sized: inContainer });
    if (rule.cssRules) rulesOf(rule.cssRules, out, inContainer);
  }
  return out;
}

// Splits a selector list at its top-level commas.
function splitSelectors(list) {
  const out = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (c === ',' && depth === 0) {
      out.push(list.slice(from, i));
      from = i + 1;
    }
  }
  out.push(list.slice(from));
  return out;
}

const PSEUDO_CONTENT = /::?(?:before|after)\b/i;
const PSEUDO_TEXT = /::?first-(?:line|letter)\b/i;

// The hosts of the rules whose selectors name a pseudo-element of `pattern`.
function pseudoHosts(selectors, pattern, hosts) {
  for (const list of selectors) {
    for (const one of splitSelectors(list)) {
      const at = one.search(pattern);
      if (at < 0) continue;
      hosts.push(one.slice(0, at).trim() || '*');
    }
  }
  return hosts.join(',');
}

/**
 * A selector for the elements that may have a ::before or ::after box: the
 * stylesheet's selectors of such boxes without the pseudo-element, and
 * `q`, whose quotes the browser adds. Elements no such rule matches have
 * none, so their pseudo-elements need not be asked about.
 */
export function pseudoHostSelector(selectors) {
  return pseudoHosts(selectors, PSEUDO_CONTENT, ['q']);
}

/**
 * A selector for the elements whose first line or first letter the
 * stylesheet styles (a small-capital opening line, a drop cap in another
 * face); empty when there are none.
 */
export function firstTextHostSelector(selectors) {
  return pseudoHosts(selectors, PSEUDO_TEXT, []);
}

// Selectors that look at an element's place among its siblings or at what
// it holds, besides the ::first-line and ::first-letter pseudo-elements.
const POSITIONAL = /[+~&]|:(?!:?first-(?:line|letter)\b)(?:first|last|only|nth|empty|has|not|is|where|matches|-webkit-any)/i;
const FONT_PROPERTY = /^(?:font|content$|--)/;

/**
 * Whether an element's fonts follow from its chain of ancestors alone (its
 * and their names and attributes, with what their text inherits): no rule
 * that sets a font, a content or a custom property looks at positions
 * among siblings, at children or at the size of a container. Then elements
 * with the same chain have the same fonts, and one of each is enough.
 */
export function fontsFollowChains(rules) {
  for (const { selector, style, sized } of rules) {
    if (!sized && !POSITIONAL.test(selector)) continue;
    for (let i = 0; i < (style?.length || 0); i++) if (FONT_PROPERTY.test(style[i])) return false;
  }
  return true;
}

// The attribute names selectors look at ([name], [ns|name], #id as id).
function attributesSelected(selectors) {
  const names = new Set();
  for (const selector of selectors) {
    for (const m of selector.matchAll(/\[\s*(?:[\w*-]*\|)?([\w-]+)/g)) names.add(m[1].toLowerCase());
    if (selector.includes('#')) names.add('id');
  }
  return names;
}

// A page's markup and text runs; comments, character data and processing
// instructions pass as they are.
const MARKUP_OR_TEXT = /(<!--[\s\S]*?-->|<!\[CDATA\[[\s\S]*?\]\]>|<\?[\s\S]*?\?>|<(?:[^>"']|"[^"]*"|'[^']*')*>)|[^<]+/g;
const ENTITY = /&[^;&<]*;/g;

/**
 * The page with each run of text that shows something other than spaces
 * cut to one letter: the chains only ask whether an element has text,
 * and a book's text is most of what the parser would read.
 */
export function withShortText(page) {
  return page.replace(MARKUP_OR_TEXT, (run, markup) => {
    if (markup || run.length < 4) return run;
    // Spaces written as references (&#160;) are spaces too.
    return /\S/.test(run.includes('&') ? run.replace(ENTITY, '') : run) ? 'x' : run;
  });
}

// Attributes whose values the cascade reads whether or not a selector
// names them: the language and direction, inline style, and classes.
const ALWAYS_READ = new Set(['class', 'lang', 'dir', 'style']);

/**
 * The chains of a page's elements, each once, built as elements of `doc`
 * under `root`: an element of the page is one of the chain when its name,
 * namespace and attributes are those of one already there under the same
 * parent (attribute values no selector reads left out of the comparison).
 * A chain element holds a text when any element of its kind had text of
 * its own. Pictures and their data are left out: they show no text.
 */
function chainBuilder(doc, root, selected) {
  const children = new WeakMap();
  const withText = new WeakSet();
  const keyOf = (el) => {
    const parts = [el.namespaceURI, el.localName];
    for (const a of el.attributes) {
      const name = a.localName.toLowerCase();
      if (name === 'class') parts.push(`class=${[...new Set(a.value.split(/\s+/).filter(Boolean))].sort().join(' ')}`);
      else parts.push(ALWAYS_READ.has(name) || selected.has(name) ? `${a.name}=${a.value}` : a.name);
    }
    return parts.join('\n');
  };
  const add = (from, to) => {
    let kids = children.get(to);
    if (!kids) children.set(to, (kids = new Map()));
    let text = false;
    for (const child of from.childNodes) {
      if (child.nodeType === 3) {
        if (!text && child.data.trim()) text = true;
        continue;
      }
      if (child.nodeType !== 1 || NO_TEXT.has(child.localName)) continue;
      const key = keyOf(child);
      let made = kids.get(key);
      if (!made) {
        made = doc.createElementNS(child.namespaceURI, child.localName);
        for (const a of child.attributes) {
          try {
            made.setAttributeNS(a.namespaceURI, a.name, a.value);
          } catch {
            // A namespace declaration the page's own document kept: no selector reads it.
          }
        }
        kids.set(key, made);
        to.append(made);
      }
      add(child, made);
    }
    if (text && !withText.has(to)) {
      withText.add(to);
      to.prepend(doc.createTextNode('x'));
    }
  };
  return (body) => add(body, root);
}

function readPage(win, root, uses, hostSelector, firstTextSelector, seen) {
  const hostsOf = (selector) => {
    try {
      return new Set(root.querySelectorAll(selector));
    } catch {
      // A selector the browser cannot read: every element is asked.
      return null;
    }
  };
  const hosts = hostsOf(hostSelector);
  const firstTextHosts = firstTextSelector ? hostsOf(firstTextSelector) : new Set();
  for (const el of root.getElementsByTagName('*')) {
    const name = el.localName;
    if (NO_TEXT.has(name) || el.closest('svg')) continue;
    if (name === 'li' || ownText(el)) record(uses, win.getComputedStyle(el), seen);
    if (!firstTextHosts || firstTextHosts.has(el)) {
      if (el.textContent.trim()) for (const pseudo of ['::first-line', '::first-letter']) record(uses, win.getComputedStyle(el, pseudo), seen);
    }
    if (hosts && !hosts.has(el)) continue;
    for (const pseudo of ['::before', '::after']) {
      const cs = win.getComputedStyle(el, pseudo);
      if (showsContent(cs)) record(uses, cs, seen);
    }
  }
}

// A browser lays pages out; jsdom resolves styles without inheritance,
// which would read as fonts never used.
const canLayOut = (doc) => Boolean(doc?.body) && !/jsdom/i.test(doc.defaultView?.navigator?.userAgent || '');

/**
 * The faces and features the pages use: family (lower-cased) →
 * {variants, features}, from every page (XHTML text) laid out invisibly
 * with `css`, pictures left unloaded. Null when the analysis cannot be made
 * (nothing is known then).
 */
export async function ebookFontUses(css, pages, doc = globalThis.document) {
  if (!canLayOut(doc)) return null;
  // The stores of one export run mostly share their pages and stylesheet,
  // not always with the store just before.
  const known = analysed.find((a) => a.css === css && a.pages.length === pages.length && a.pages.every((p, i) => p === pages[i]));
  if (known) return known.uses;
  const uses = await analyse(css, pages, doc);
  if (uses) {
    analysed.unshift({ css, pages: [...pages], uses });
    analysed.length = Math.min(analysed.length, ANALYSED_KEPT);
  }
  return uses;
}

// The last few analyses, newest first.
const ANALYSED_KEPT = 4;
const analysed = [];

// The pages of the last analysis read as chains, parsed with their text cut
// short, by their text: the chains only read them, and the next store of a
// run (another stylesheet, or fewer pages) reads the same pages again.
let lastShortParsed = new Map();

async function analyse(css, pages, doc) {
  const frame = doc.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = 'position:absolute;left:-10000px;top:0;width:600px;height:800px;border:0;visibility:hidden';
  doc.body.append(frame);
  try {
    const inner = frame.contentDocument;
    inner.open();
    inner.write('<!DOCTYPE html><html><head></head><body></body></html>');
    inner.close();
    const style = inner.createElement('style');
    style.textContent = String(css ?? '');
    inner.head.append(style);
    const win = frame.contentWindow;
    const rules = rulesOf(style.sheet?.cssRules);
    const selectors = rules.map((r) => r.selector);
    const hostSelector = pseudoHostSelector(selectors);
    const firstTextSelector = firstTextHostSelector(selectors);
    const uses = new Map();
    const seen = new Set();
    const parser = new DOMParser();
    // Where fonts follow the chain of ancestors, the pages' chains are
    // gathered first and styled once: a book's thousands of paragraphs
    // are a few dozen chains. Else each page is laid out as it stands.
    const chains = fontsFollowChains(rules) ? chainBuilder(inner, inner.body, attributesSelected(selectors)) : null;
    const shortParsed = new Map();
    for (const page of pages) {
      await maybeYield();
      let parsed = chains ? lastShortParsed.get(page) : null;
      if (!parsed) parsed = parser.parseFromString(chains ? withShortText(page) : page, 'application/xhtml+xml');
      if (chains) shortParsed.set(page, parsed);
      if (parsed.getElementsByTagName('parsererror').length) continue;
      const body = parsed.getElementsByTagNameNS(XHTML_NS, 'body')[0];
      if (!body) continue;
      if (chains) {
        chains(body);
        continue;
      }
      for (const img of [...body.getElementsByTagName('img'), ...body.getElementsByTagName('image')]) {
        for (const a of ['src', 'href', 'xlink:href']) img.removeAttribute(a);
      }
      // Moved, not copied: the parsed page is not needed again.
      inner.body.replaceChildren(...body.childNodes);
      readPage(win, inner.body, uses, hostSelector, firstTextSelector, seen);
      // Emptied before the page gives way: the frame is not laid out for nothing.
      inner.body.replaceChildren();
    }
    if (chains) {
      lastShortParsed = shortParsed;
      readPage(win, inner.body, uses, hostSelector, firstTextSelector, seen);
      inner.body.replaceChildren();
    }
    // A probe of inheritance: a layout that does not pass the body's font on is no analysis.
    inner.body.innerHTML = '<p>x</p>';
    const probe = win.getComputedStyle(inner.body.firstChild).fontFamily;
    if (!probe || probe !== win.getComputedStyle(inner.body).fontFamily) return null;
    return uses;
  } catch {
    return null;
  } finally {
    frame.remove();
  }
}
