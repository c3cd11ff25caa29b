// Small font files for tests: a table directory with `name`, `OS/2` and
// `head` tables holding just the fields the font reader looks at. They are
// not drawable fonts.

function u16(n) {
  return [(n >> 8) & 0xff, n & 0xff];
}
function u32(n) {
  return [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
}
function utf16be(text) {
  const out = [];
  for (let i = 0; i < text.length; i++) out.push(...u16(text.charCodeAt(i)));
  return out;
}

function nameTable(records) {
  const strings = [];
  const entries = [];
  let offset = 0;
  for (const r of records) {
    const data = r.platform === 1 ? [...r.text].map((c) => c.charCodeAt(0) & 0xff) : utf16be(r.text);
    entries.push([...u16(r.platform), ...u16(r.platform === 3 ? 1 : 0), ...u16(r.language ?? (r.platform === 3 ? 0x409 : 0)),
      ...u16(r.id), ...u16(data.length), ...u16(offset)]);
    strings.push(...data);
    offset += data.length;
  }
  return [...u16(0), ...u16(records.length), ...u16(6 + records.length * 12), ...entries.flat(), ...strings];
}

function os2Table({ version, weight, fsType, fsSelection, xHeight }) {
  const t = new Array(version >= 2 ? 96 : 78).fill(0);
  t.splice(0, 2, ...u16(version));
  t.splice(4, 2, ...u16(weight));
  t.splice(8, 2, ...u16(fsType));
  t.splice(62, 2, ...u16(fsSelection));
  if (version >= 2) t.splice(86, 2, ...u16(xHeight));
  return t;
}

function headTable({ upem, macStyle }) {
  const t = new Array(54).fill(0);
  t.splice(0, 4, ...u32(0x00010000));
  t.splice(12, 4, ...u32(0x5f0f3cf5));
  t.splice(18, 2, ...u16(upem));
  t.splice(44, 2, ...u16(macStyle));
  return t;
}

/**
 * A font file of a few hundred bytes. Options: `family`, `subfamily`,
 * `weight` (400), `italic`, `fsType` (0), `fsSelection` (from `italic` and
 * a weight of 700), `macStyle`, `os2` (true: write the OS/2 table),
 * `os2Version` (4), `xHeight` in units (0), `upem` (1000), `signature`
 * ("true", "OTTO", "wOFF", … or the TrueType version by default), `names`
 * (extra name records `{ platform, id, text, language }`).
 */
export function makeFont({
  family = 'Test Serif', subfamily = 'Regular', weight = 400, italic = false, fsType = 0,
  fsSelection = null, macStyle = 0, os2 = true, os2Version = 4, xHeight = 0, upem = 1000,
  signature = null, names = null,
} = {}) {
  const records = names || [
    { platform: 1, id: 1, text: family },
    { platform: 1, id: 2, text: subfamily },
    { platform: 3, id: 1, text: family },
    { platform: 3, id: 2, text: subfamily },
  ];
  const selection = fsSelection ?? ((italic ? 1 : 0) | (weight === 700 ? 0x20 : 0) | (!italic && weight !== 700 ? 0x40 : 0));
  const list = [
    ['head', headTable({ upem, macStyle })],
    ['name', nameTable(records)],
  ];
  if (os2) list.push(['OS/2', os2Table({ version: os2Version, weight, fsType, fsSelection: selection, xHeight })]);
  list.sort((a, b) => (a[0] < b[0] ? -1 : 1));

  const header = [];
  const sig = signature === null ? u32(0x00010000) : [...signature].map((c) => c.charCodeAt(0));
  header.push(...sig, ...u16(list.length), ...u16(0), ...u16(0), ...u16(0));
  let offset = 12 + list.length * 16;
  const body = [];
  for (const [name, data] of list) {
    while (data.length % 4) data.push(0);
    header.push(...[...name].map((c) => c.charCodeAt(0)), ...u32(0), ...u32(offset), ...u32(data.length));
    body.push(...data);
    offset += data.length;
  }
  return new Uint8Array([...header, ...body]);
}
