// Scene break ornaments: one small drawing each, in one colour, 24 units
// tall, used as the picture of every ornamental break and heading ornament.
import { hexColor } from './catalogues.js';
import { isImageDataURL } from '../book/sanitize.js';

/** Ornament id → label, in gallery order. */
export const ORNAMENTS = Object.freeze({
  ribbon: 'Ribbon swash',
  twintilde: 'Double tilde',
  twintildedots: 'Double tilde with dots',
  tilde: 'Tilde',
  diamond: 'Diamonds',
  sprig: 'Sprig',
  swash: 'Swash',
  bar: 'Bar',
  asterism: 'Asterism',
  dots: 'Dots',
  stars: 'Stars',
  wave: 'Wave',
  tessary: 'Tessary',
  hearts: 'Hearts',
  moon: 'Crescent moon',
  vine: 'Vine leaves',
  compass: 'Compass star',
  spark: 'Four-point star',
  deco: 'Art deco fan',
  dagger: 'Dagger',
  laurel: 'Laurel sprigs',
  flourish: 'Calligraphic flourish',
  'rule-dot': 'Rule with centre dot',
  'tri-asterisk': 'Three asterisks',
  leaf: 'Single leaf',
  rose: 'Rose',
  blossom: 'Cherry blossom',
  lotus: 'Lotus',
  feather: 'Quill feather',
  knot: 'Celtic knot',
  crown: 'Crown',
  key: 'Key',
  hourglass: 'Hourglass',
  sun: 'Sun',
  snowflake: 'Snowflake',
  bird: 'Swallow',
  anchor: 'Anchor',
  teacup: 'Teacup',
  paw: 'Paw prints',
  skull: 'Skull',
});

/** The author's own ornament picture: its choice and the hint beside it. */
export const CUSTOM_ORNAMENT = Object.freeze({
  create: 'Create Custom…',
  replace: 'Custom (click to replace)',
  hint: 'For a sharp print, use an image at least 300 pixels wide. A transparent PNG works best.',
});

/** The ornament size range: from, to, step. */
export const ORNAMENT_SIZES = Object.freeze({ min: 0.6, max: 2.2, step: 0.1 });

export const DEFAULT_INK = '#2b2b2b';

const WIDTH = {
  diamond: 90, stars: 90, leaf: 90, 'tri-asterisk': 90,
  sprig: 120, vine: 120, laurel: 120,
  hearts: 110, moon: 110, deco: 110, dagger: 110, wave: 110, rose: 110,
  tilde: 80, dots: 80,
  asterism: 60,
  spark: 40,
};
// Drawings on a canvas of their own: [x, y, width, height] of the view box.
const OWN_CANVAS = {
  twintilde: [12, 0, 56, 26],
  twintildedots: [12, 0, 56, 26],
  ribbon: [18, 2, 64, 26],
};

const r2 = (v) => Math.round(v * 100) / 100;
const circle = (x, y, r) => `<circle cx="${x}" cy="${y}" r="${r}"/>`;
const stroke = (w, extra = '') => `fill="none" stroke-width="${w}" stroke-linecap="round" stroke-linejoin="round"${extra}`;
const line = (x1, y1, x2, y2) => `<path d="M${r2(x1)} ${r2(y1)}L${r2(x2)} ${r2(y2)}"/>`;

// A star of `points` tips alternating radius `outer` and `inner`, the first straight up.
function star(cx, cy, outer, inner, points = 5) {
  const pts = [];
  for (let i = 0; i < points * 2; i++) {
    const a = -Math.PI / 2 + (i * Math.PI) / points;
    const r = i % 2 ? inner : outer;
    pts.push(`${r2(cx + r * Math.cos(a))},${r2(cy + r * Math.sin(a))}`);
  }
  return `<polygon points="${pts.join(' ')}"/>`;
}

// A leaf from its stalk end at (x, y), pointing at `angle` degrees, `len` long and `w` wide.
function leaf(x, y, angle, len, w) {
  return `<path transform="translate(${r2(x)} ${r2(y)}) rotate(${r2(angle)})" d="M0 0Q${r2(len / 2)} ${r2(-w)} ${r2(len)} 0Q${r2(len / 2)} ${r2(w)} 0 0Z"/>`;
}

// Strokes through a centre, `count` of them, each `len` long, the first upright.
function spokes(cx, cy, len, count, from = -90) {
  let out = '';
  for (let i = 0; i < count; i++) {
    const a = ((from + (i * 180) / count) * Math.PI) / 180;
    const dx = (Math.cos(a) * len) / 2;
    const dy = (Math.sin(a) * len) / 2;
    out += line(cx - dx, cy - dy, cx + dx, cy + dy);
  }
  return out;
}

// Rays from radius `r1` to `r2` round a centre.
function rays(cx, cy, r1, rr, count) {
  let out = '';
  for (let i = 0; i < count; i++) {
    const a = (i * 2 * Math.PI) / count;
    out += line(cx + r1 * Math.cos(a), cy + r1 * Math.sin(a), cx + rr * Math.cos(a), cy + rr * Math.sin(a));
  }
  return out;
}

function heart(cx, cy, s) {
  const p = (dx, dy) => `${r2(cx + dx * s)} ${r2(cy + dy * s)}`;
  return `<path d="M${p(0, 0.9)}C${p(-1.6, -0.1)} ${p(-0.75, -1.25)} ${p(0, -0.4)}C${p(0.75, -1.25)} ${p(1.6, -0.1)} ${p(0, 0.9)}Z"/>`;
}

function paw(cx, cy, s, angle) {
  return `<g transform="translate(${cx} ${cy}) rotate(${angle}) scale(${s})">`
    + '<ellipse cx="0" cy="2" rx="3.4" ry="2.8"/>'
    + circle(-3.6, -2, 1.3) + circle(-1.3, -4, 1.35) + circle(1.3, -4, 1.35) + circle(3.6, -2, 1.3) + '</g>';
}

// The drawings, each given the colour and returning the SVG's inner markup.
const DRAW = {
  dots: () => `<g>${circle(28, 12, 2.2)}${circle(40, 12, 2.2)}${circle(52, 12, 2.2)}</g>`,
  diamond: () => `<g>${[27, 45, 63].map((x) => `<polygon points="${x},7 ${x + 4},12 ${x},17 ${x - 4},12"/>`).join('')}</g>`,
  bar: () => '<rect x="30" y="11" width="40" height="2"/>',
  'rule-dot': () => `<g ${stroke(1.1)}>${line(18, 12, 43, 12)}${line(57, 12, 82, 12)}</g>${circle(50, 12, 2.6)}`,
  stars: () => `<g>${[27, 45, 63].map((x) => star(x, 12, 5.2, 2.2)).join('')}</g>`,
  wave: () => `<path ${stroke(1.6)} d="M20 12q7.5 -7 15 0t15 0t15 0t15 0t15 0"/>`,
  asterism: () => `<g ${stroke(1.3)}>${spokes(30, 7, 6.8, 3)}${spokes(24, 17, 6.8, 3)}${spokes(36, 17, 6.8, 3)}</g>`,

  tilde: () => `<path ${stroke(1.7)} d="M22 13.5C27 6 34 6.5 40 12S53 18 58 10.5"/>`,
  twintilde: () => `<g ${stroke(1.5)}><path d="M27 10.5c4 -4.5 9 -4.5 13 0s9 4.5 13 0"/><path d="M27 16.5c4 -4.5 9 -4.5 13 0s9 4.5 13 0"/></g>`,
  twintildedots: () => `${DRAW.twintilde()}${circle(20, 13.5, 1.5)}${circle(60, 13.5, 1.5)}`,
  ribbon: () => `<g ${stroke(1.4)}><path d="M25 21C37 4 63 26 75 9"/><path d="M25 9C37 26 63 4 75 21"/></g>`,
  swash: () => `<path ${stroke(1.6)} d="M30 15C37 5 44 8 50 12S63 19 70 9"/>${circle(23, 12, 1.9)}${circle(77, 12, 1.9)}`,
  tessary: () => '<path d="M50 3.5C55 8.5 55.5 14.5 50 20.5C44.5 14.5 45 8.5 50 3.5Z"/>'
    + leaf(47.5, 19, 196, 15, 3.4) + leaf(52.5, 19, -16, 15, 3.4)
    + `<path ${stroke(1)} d="M38 21.2H62"/>`,
  sprig: () => `<path ${stroke(1.2)} d="M32 14C48 11 72 11 88 14"/>`
    + [40, 52, 64, 76].map((x, i) => leaf(x, 12.3, i % 2 ? 35 : -55, 8, 2.3) + leaf(x + 4, 12.6, i % 2 ? -35 : 55, 7, 2.1)).join('')
    + leaf(88, 14, 10, 7, 2.3),
  hearts: () => `<g ${stroke(1.1)}>${line(20, 12, 38, 12)}${line(72, 12, 90, 12)}</g>`
    + heart(45, 12.6, 3) + heart(55, 12, 4.6) + heart(65, 12.6, 3),
  moon: () => '<path d="M57.6 5.3A7 7 0 1 0 57.6 18.7A5.6 5.6 0 1 1 57.6 5.3Z"/>'
    + star(66, 7.5, 2.6, 1, 4) + star(70.5, 15, 1.8, 0.7, 4) + star(41, 9, 1.8, 0.7, 4),
  vine: () => `<path ${stroke(1.2)} d="M20 12q8 -6 16 0t16 0t16 0t16 0t16 0"/>`
    + [28, 60, 92].map((x) => leaf(x, 8.8, -60, 7, 2.2)).join('')
    + [44, 76].map((x) => leaf(x, 15.2, 60, 7, 2.2)).join(''),
  compass: () => `<g ${stroke(1.1)}>${line(18, 12, 38, 12)}${line(62, 12, 82, 12)}</g>`
    + star(50, 12, 9, 2.2, 4) + `<g transform="rotate(45 50 12)">${star(50, 12, 5, 1.6, 4)}</g>`,
  spark: () => '<path opacity="0.6" d="M20 2.5Q21.3 10.7 29.5 12Q21.3 13.3 20 21.5Q18.7 13.3 10.5 12Q18.7 10.7 20 2.5Z"/>',
  deco: () => {
    let fan = '';
    for (let i = 0; i <= 8; i++) {
      const a = Math.PI + (i * Math.PI) / 8;
      fan += line(55, 17, 55 + 12 * Math.cos(a), 17 + 12 * Math.sin(a));
    }
    return `<g ${stroke(1)}>${fan}<path d="M43 17A12 12 0 0 1 67 17"/>${line(27, 20.5, 83, 20.5)}</g>`
      + '<path d="M49 17A6 6 0 0 1 61 17Z"/>';
  },
  dagger: () => '<path d="M44 10.6L79 11.6L84 12L79 12.4L44 13.4Z"/>'
    + '<rect x="41.5" y="5.5" width="2.5" height="13" rx="1"/><rect x="33" y="10.6" width="8.5" height="2.8" rx="1"/>'
    + circle(31, 12, 2.4),
  laurel: () => {
    const sprigHalf = `<path ${stroke(1.1)} d="M55 14C46 16 35 15 26 10"/>`
      + [[49, 15], [42, 15.2], [35, 13.8]].map(([x, y]) => leaf(x, y, -140, 7, 2.2) + leaf(x, y, 150, 7, 2.2)).join('')
      + leaf(27, 10.6, 200, 6.5, 2);
    return `${sprigHalf}<g transform="translate(120 0) scale(-1 1)">${sprigHalf}</g>${circle(60, 13.5, 1.8)}`;
  },
  flourish: () => {
    const half = `<path ${stroke(1.4)} d="M46 12C40 4.5 31 5 29.5 10.5C28 15.5 34.5 17.5 36.5 13C38 9.5 31 8.5 18 13"/>`;
    return `${half}<g transform="translate(100 0) scale(-1 1)">${half}</g><polygon points="50,9 53,12 50,15 47,12"/>`;
  },
  'tri-asterisk': () => `<g ${stroke(1.7)}>${[27, 45, 63].map((x) => {
    let arms = '';
    for (let i = 0; i < 5; i++) {
      const a = ((-90 + i * 72) * Math.PI) / 180;
      arms += line(x, 12, x + 4.4 * Math.cos(a), 12 + 4.4 * Math.sin(a));
    }
    return arms;
  }).join('')}</g>`,
  leaf: () => `<path ${stroke(1.2)} d="M29 14.5C33 14.5 36 13.5 39 12"/>`
    + '<path d="M38 12C44 4.5 55 5 62 11C55 18 44 18.5 38 12Z"/>',
  rose: () => `<path ${stroke(1.3)} d="M55 10.5a1.4 1.4 0 1 1 1.4 1.4a2.8 2.8 0 1 1 -2.8 -2.8a4.3 4.3 0 1 1 4.3 4.3a5.8 5.8 0 0 1 -7 -5.4"/>`
    + leaf(49, 17, 200, 9, 2.6) + leaf(61, 17, -20, 9, 2.6),
  blossom: () => `<g ${stroke(1.1)}>${line(18, 12, 38, 12)}${line(62, 12, 82, 12)}</g>`
    + [0, 1, 2, 3, 4].map((i) => {
      const a = -90 + i * 72;
      const x = 50 + 4.2 * Math.cos((a * Math.PI) / 180);
      const y = 12 + 4.2 * Math.sin((a * Math.PI) / 180);
      return `<ellipse cx="${r2(x)}" cy="${r2(y)}" rx="3" ry="2.2" transform="rotate(${a} ${r2(x)} ${r2(y)})"/>`;
    }).join(''),
  lotus: () => '<path d="M50 3C54 8 54 14 50 19C46 14 46 8 50 3Z"/>'
    + '<path d="M48 19C42 17 39 12 39.5 7C44 9 47 13 48 19Z"/><path d="M52 19C58 17 61 12 60.5 7C56 9 53 13 52 19Z"/>'
    + '<path d="M47 20C41 20.5 35 18 32 14C38 13.5 44 15.5 47 20Z"/><path d="M53 20C59 20.5 65 18 68 14C62 13.5 56 15.5 53 20Z"/>'
    + `<path ${stroke(1)} d="M38 22H62"/>`,
  feather: () => '<path d="M74 5C62 5 46 9 36 17L35 18.5C46 15 60 13.5 68 11C64 10 61 10 58 10.5C64 8.5 70 7 74 5Z"/>'
    + `<path ${stroke(1.1)} d="M74 5C58 9 42 14 26 20"/>`,
  knot: () => {
    const lens = (angle) => `<path transform="translate(50 13) rotate(${angle})" d="M0 0A6.5 6.5 0 0 1 9 0A6.5 6.5 0 0 1 0 0Z"/>`;
    return `<g ${stroke(1.3)}>${lens(-90)}${lens(30)}${lens(150)}${circle(50, 13, 4.6)}</g>`;
  },
  crown: () => '<path d="M38 18L35.5 7L43 12.5L50 4.5L57 12.5L64.5 7L62 18Z"/><rect x="38" y="19.3" width="24" height="2.2" rx="0.6"/>'
    + circle(35.5, 6, 1.3) + circle(50, 3.5, 1.3) + circle(64.5, 6, 1.3),
  key: () => `<g ${stroke(2)}>${circle(33, 12, 4.6)}${line(37.6, 12, 71, 12)}${line(63, 12, 63, 17)}${line(68, 12, 68, 16)}</g>`,
  hourglass: () => `<g ${stroke(1.2)}><path d="M44 4C44 10 49 10.5 49 12C49 13.5 44 14 44 20M56 4C56 10 51 10.5 51 12C51 13.5 56 14 56 20"/>${line(41, 3.5, 59, 3.5)}${line(41, 20.5, 59, 20.5)}</g>`
    + '<path d="M46.5 8.5H53.5C52.5 10 51 10.5 50 11.5C49 10.5 47.5 10 46.5 8.5Z"/><path d="M50 15.5C52 16.5 53.5 18 54 19.5H46C46.5 18 48 16.5 50 15.5Z"/>',
  sun: () => `<g ${stroke(1.1)}>${line(18, 12, 36, 12)}${line(64, 12, 82, 12)}${rays(50, 12, 5.2, 8.6, 12)}</g>${circle(50, 12, 3.6)}`,
  snowflake: () => {
    let arms = '';
    for (let i = 0; i < 6; i++) {
      const a = -90 + i * 60;
      arms += `<g transform="rotate(${a} 50 12)">${line(50, 12, 58.5, 12)}${line(55, 12, 57.5, 9.8)}${line(55, 12, 57.5, 14.2)}</g>`;
    }
    return `<g ${stroke(1.2)}>${arms}</g>`;
  },
  bird: () => '<path d="M31 8.5C37 8 43 10 47.5 12.5C52 8.5 59 5 69 4.5C62 7.5 57 11 54.5 14C59 15 64.5 17.5 69.5 21C62 19.5 56.5 18 52.5 16.5C48 17.5 41 15.5 36 13C34 12 32 10.5 31 8.5Z"/>',
  anchor: () => `<g ${stroke(1.5)}>${circle(50, 4.5, 1.9)}${line(50, 6.4, 50, 21)}${line(45, 9, 55, 9)}<path d="M41.5 15Q43 21 50 21Q57 21 58.5 15"/></g>`
    + '<path d="M39.8 16.6L41.3 13.2L43.3 16.2Z"/><path d="M60.2 16.6L58.7 13.2L56.7 16.2Z"/>',
  teacup: () => '<path d="M40.5 9.5H58.5C58.5 16 55 19 49.5 19C44 19 40.5 16 40.5 9.5Z"/>'
    + `<g ${stroke(1.3)}><path d="M58.3 11.2C62.5 10.5 63 15.5 57 16"/>${line(36, 21, 63, 21)}<path d="M46.5 7C45.5 5.5 47.5 4.5 46.5 2.5M52.5 7C51.5 5.5 53.5 4.5 52.5 2.5"/></g>`,
  paw: () => paw(34, 14, 0.85, -12) + paw(50, 10.5, 0.85, 8) + paw(66, 14, 0.85, -12),
  skull: () => '<path fill-rule="evenodd" d="M50 3.5C44.5 3.5 41 7.5 41 12C41 14.8 42.5 16.5 44 17.3V20.5H56V17.3C57.5 16.5 59 14.8 59 12C59 7.5 55.5 3.5 50 3.5Z'
    + 'M44.8 12.2a2.3 2.3 0 1 0 4.6 0a2.3 2.3 0 1 0 -4.6 0Z'
    + 'M50.6 12.2a2.3 2.3 0 1 0 4.6 0a2.3 2.3 0 1 0 -4.6 0Z'
    + 'M50 15.2L48.8 17.2H51.2Z'
    + 'M47 18.4V20.5H47.9V18.4ZM49.55 18.4V20.5H50.45V18.4ZM52.1 18.4V20.5H53V18.4Z"/>',
};

/** True for an ornament of the catalogue. */
export function isOrnament(id) {
  return Object.hasOwn(ORNAMENTS, id);
}

/**
 * The SVG text of an ornament in one colour (a hex colour, else #2b2b2b):
 * 24 units tall on a canvas W units wide with the motif centred, except
 * the three drawings that have a canvas of their own. An id that is not
 * listed draws the dots.
 */
export function ornamentSVG(id, colour) {
  const key = isOrnament(id) ? id : 'dots';
  const ink = hexColor(colour) || DEFAULT_INK;
  const [x, y, w, h] = OWN_CANVAS[key] || [0, 0, WIDTH[key] || 100, 24];
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${x} ${y} ${w} ${h}" width="${w}" height="${h}" fill="${ink}" stroke="${ink}" stroke-width="0">`
    + DRAW[key]() + '</svg>';
}

/** An SVG text as a data address: "data:image/svg+xml;utf8," and the percent-encoded text. */
export function svgDataURI(svg) {
  return 'data:image/svg+xml;utf8,' + encodeURIComponent(String(svg ?? '')).replace(/'/g, '%27').replace(/\(/g, '%28').replace(/\)/g, '%29');
}

/**
 * The address of a design's scene break picture: the author's own picture
 * when the ornament is "custom" and it is a picture's data address, else
 * the drawing of its ornament (the dots when "custom" has no picture).
 */
export function ornamentImage(design, colour) {
  if (design?.ornament === 'custom') {
    return isImageDataURL(design.ornamentImg) ? design.ornamentImg : svgDataURI(ornamentSVG('dots', colour));
  }
  return svgDataURI(ornamentSVG(design?.ornament, colour));
}
