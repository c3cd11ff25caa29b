// A small print model for the engine's tests and benchmarks: a 5 × 8 in
// page with the usual margins, families by role as given.

/** A print model with `fields` over a plain 5 × 8 in book in EB Garamond. */
export function fixtureModel(fields = {}) {
  const { fonts, ...rest } = fields;
  return {
    lang: 'en',
    hyphenate: true,
    hyphenateCaps: true,
    trim: { id: '5x8', w: 5, h: 8, label: '5 × 8 in' },
    margins: { top: 0.7, bottom: 0.7, inside: 0.875, outside: 0.5 },
    fontSize: 11,
    leading: 14,
    fonts: {
      body: 'eb-garamond', head: 'eb-garamond', drop: 'eb-garamond', num: 'eb-garamond',
      sans: 'manrope', mono: 'ibm-plex-mono', note: 'eb-garamond', note2: 'eb-garamond', note3: 'eb-garamond',
      ...fonts,
    },
    style: { align: 'justify', dropBold: false },
    bleed: 9,
    elements: [],
    notes: {},
    emoji: {},
    ...rest,
  };
}
