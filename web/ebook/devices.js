// The reading devices the ebook preview simulates, the reader settings a
// reader can change on them (text size, font, page colour), and the
// arithmetic of fitting a device into the preview pane. Plain data and
// small pure functions: no DOM here.

// Page margins of the reading apps, by frame kind; pocket readers have
// narrow ones.
const PADS = {
  ereader: [34, 30, 38, 30],
  pocket: [16, 12, 20, 12],
  tablet: [54, 48, 52, 48],
  phone: [74, 22, 50, 22],
  print: [0, 0, 0, 0],
};

/**
 * The devices by id. `frame` is the kind of body drawn around the screen
 * ("ereader", "tablet", "phone", or "print" for the paperback), `platform`
 * the store whose EPUB the device reads (null for print). `screen` is the
 * screen's size in CSS pixels at scale 1 and `pad` the reader's page margins
 * [top, right, bottom, left]; `bezel` the body around the screen, `radius`
 * its corner and `body` its colour; `camera` and `buttons` mark details of
 * the drawing.
 */
export const DEVICES = Object.freeze(Object.fromEntries([
  row('kindle-ereader', 'Kindle e-reader', 'Paperwhite', 'Kindle', 'ereader', 'kindle', ['e-ink'],
    { screen: [440, 588], bezel: [26, 24, 44, 24], radius: 22, body: '#1d1d1f' }),
  row('kindle-fire', 'Kindle Fire tablet', 'Fire', 'Kindle', 'tablet', 'kindle', [],
    { screen: [500, 800], bezel: [20, 20, 20, 20], radius: 26, body: '#26272a', camera: 'dot' }),
  row('kindle-phone', 'Kindle app on a phone', 'Phone app', 'Kindle', 'phone', 'kindle', [],
    { screen: [375, 812], bezel: [11, 11, 11, 11], radius: 48, body: '#1b1b1d', camera: 'hole' }),
  row('ipad', 'Apple Books on iPad', 'iPad', 'Apple Books', 'tablet', 'apple', [],
    { screen: [540, 720], bezel: [22, 22, 22, 22], radius: 28, body: '#121214', rim: '#c7c9cd', camera: 'dot' }),
  row('iphone', 'Apple Books on iPhone', 'iPhone', 'Apple Books', 'phone', 'apple', [],
    { screen: [390, 844], bezel: [12, 12, 12, 12], radius: 52, body: '#111113', rim: '#b9bbbf', camera: 'island' }),
  row('nook', 'Nook e-reader', 'GlowLight', 'Nook', 'ereader', 'nook', ['e-ink'],
    { screen: [420, 566], bezel: [30, 30, 46, 30], radius: 18, body: '#2a2a2d', buttons: 'sides' }),
  row('kobo', 'Kobo e-reader', 'Clara', 'Kobo', 'ereader', 'kobo', ['e-ink'],
    { screen: [420, 560], bezel: [24, 22, 34, 22], radius: 16, body: '#202022' }),
  row('android', 'Google Play on Android', 'Android Phone', 'Google Play', 'phone', 'google', [],
    { screen: [384, 832], bezel: [12, 12, 12, 12], radius: 44, body: '#202124', camera: 'hole' }),
  row('android-tablet', 'Google Play on an Android tablet', 'Android Tablet', 'Google Play', 'tablet', 'google', [],
    { screen: [500, 800], bezel: [20, 20, 20, 20], radius: 24, body: '#202124', camera: 'dot' }),
  row('xteink-x4', 'Xteink X4', 'X4', 'Xteink', 'ereader', 'generic', ['e-ink', 'pocket'],
    { screen: [228, 380], bezel: [16, 14, 46, 14], radius: 16, body: '#e7e4dd', buttons: 'below' }),
  row('xteink-x3', 'Xteink X3', 'X3', 'Xteink', 'ereader', 'generic', ['e-ink', 'pocket'],
    { screen: [204, 340], bezel: [14, 12, 40, 12], radius: 14, body: '#3a3a3d', buttons: 'below' }),
  row('generic', 'Generic e-reader', 'E-reader', 'Generic', 'ereader', 'generic', ['e-ink'],
    { screen: [432, 576], bezel: [26, 24, 36, 24], radius: 18, body: '#46474b' }),
  row('print', 'Print (paperback)', 'Print', null, 'print', null, [], { screen: [0, 0], bezel: [0, 0, 0, 0], radius: 0 }),
]));

function row(id, label, short, group, frame, platform, flags, look) {
  const pocket = flags.includes('pocket');
  return [id, Object.freeze({
    id,
    label,
    short,
    group,
    frame,
    platform,
    eink: flags.includes('e-ink'),
    pocket,
    pad: Object.freeze(PADS[pocket ? 'pocket' : frame]),
    ...look,
  })];
}

/** The device shown when none was chosen. */
export const DEFAULT_DEVICE = 'kindle-fire';

/** The reader text sizes the "Aa" menu offers. */
export const READER_SIZES = Object.freeze([0.75, 0.85, 0.95, 1, 1.12, 1.25, 1.4, 1.6]);

/** The reader fonts: "original" keeps the design's fonts. */
export const READER_FONTS = Object.freeze({
  original: Object.freeze({ label: 'Original', stack: '' }),
  baskerville: Object.freeze({ label: 'Baskerville', stack: "'Libre Baskerville', Baskerville, Georgia, serif" }),
  georgia: Object.freeze({ label: 'Georgia', stack: "Georgia, 'Times New Roman', serif" }),
  helvetica: Object.freeze({ label: 'Helvetica', stack: "'Helvetica Neue', Helvetica, Arial, sans-serif" }),
  palatino: Object.freeze({ label: 'Palatino', stack: "Palatino, 'Palatino Linotype', 'Book Antiqua', serif" }),
});

/** The page colours: label, background, text and the ink ornaments are drawn in. */
export const PAGE_COLOURS = Object.freeze({
  paper: Object.freeze({ label: 'White', background: '#fdfcfa', text: '#1d1b18', ink: '#2b2b2b' }),
  sepia: Object.freeze({ label: 'Sepia', background: '#f1e6d0', text: '#3b2f22', ink: '#3b2f22' }),
  night: Object.freeze({ label: 'Black', background: '#121212', text: '#d6d2ca', ink: '#d6d2ca' }),
});

/** The reader settings a page starts with. */
export const DEFAULT_READER = Object.freeze({ size: 1, font: 'original', colour: 'paper' });

/** Text on pocket readers is drawn at this share of the size, as their small screens do. */
export const POCKET_TEXT = 0.47;

/** Pocket devices are fitted into the pane as if they were at least this large. */
export const POCKET_FIT = Object.freeze([360, 485]);

/** The device of an id; the default device for anything else. */
export function deviceOf(id) {
  return Object.hasOwn(DEVICES, id) ? DEVICES[id] : DEVICES[DEFAULT_DEVICE];
}

/** The groups of the device menu in order, each with its devices; print is not in a group. */
export function deviceGroups() {
  const groups = [];
  for (const device of Object.values(DEVICES)) {
    if (!device.group) continue;
    let group = groups.find((g) => g.name === device.group);
    if (!group) groups.push((group = { name: device.group, devices: [] }));
    group.devices.push(device);
  }
  return groups;
}

/** The reader size nearest a value (the "Aa" menu marks it as current). */
export function nearestSize(value) {
  const v = Number(value);
  if (!Number.isFinite(v)) return DEFAULT_READER.size;
  return READER_SIZES.reduce((best, s) => (Math.abs(s - v) < Math.abs(best - v) ? s : best), READER_SIZES[0]);
}

/**
 * The reader text size a device shows, as a factor of the screen's base
 * size: the reader size × 0.95 on phones and × 1.05 elsewhere, and again
 * × 0.47 on pocket readers.
 */
export function readerTextSize(device, size) {
  const s = Number(size) > 0 ? Number(size) : DEFAULT_READER.size;
  const factor = (device.frame === 'phone' ? 0.95 : 1.05) * (device.pocket ? POCKET_TEXT : 1);
  return Math.round(s * factor * 10000) / 10000;
}

/** The whole device as drawn: screen plus body, [width, height]. */
export function frameSize(device) {
  const [w, h] = device.screen;
  const [t, r, b, l] = device.bezel;
  return [w + l + r, h + t + b];
}

/**
 * The scale of the device drawing in a stage of the given size: the frame
 * fits with room for the controls, never below 0.45 nor above 2.4; pocket
 * devices are fitted as if at least 360 × 485, so they look as small as
 * they are.
 */
export function fitScale(stageWidth, stageHeight, device) {
  let [w, h] = frameSize(device);
  if (device.pocket) {
    w = Math.max(w, POCKET_FIT[0]);
    h = Math.max(h, POCKET_FIT[1]);
  }
  const k = Math.min(2.4, (stageWidth - 56) / w, (stageHeight - 64) / h);
  return Math.max(0.45, Number.isFinite(k) ? k : 0.45);
}
