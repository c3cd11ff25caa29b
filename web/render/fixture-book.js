// A book for render tests that holds every element type, every block kind,
// notes, links and pictures, with hostile text wherever the author types
// free text.
export const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
export const SVG = 'data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=';

// Markup, an ampersand, both quotes, a control character and a lone surrogate.
export const HOSTILE = '<b>"Tom\'s</b> & <script>x</script>\u0001\ud800';

const CHAPTER_ONE = [
  '<p>“Opening words with a note<sup class="noteref" data-note="f1"></sup> and an endnote<sup class="noteref" data-note="e1"></sup>.</p>',
  '<p>Same note again<sup class="noteref" data-note="f1"></sup>, a missing one<sup class="noteref" data-note="gone"></sup>, space&nbsp;kept.</p>',
  '<hr>',
  '<p>After the break, with <a class="internal-link" data-target="ch2">a link</a>, <a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0ABC12345&quot;},&quot;kobo&quot;:{&quot;id&quot;:&quot;my-book&quot;}}">a store link</a> and <a href="https://example.com/a?b=1&amp;c=2" data-print="qr">the web</a>.</p>',
  '<p data-include="print">Only in print.</p>',
  '<p data-include="kindle">Only for Kindle.</p>',
  '<hr class="page-break">',
  '<p>After a page break.</p>',
  '<h2 class="subhead">A subhead &amp; more</h2>',
  '<h3 class="subhead">A deeper subhead</h3>',
  '<blockquote><p>Quoted.</p><p class="attribution">— Someone &lt;famous&gt;</p></blockquote>',
  '<blockquote class="verse" data-keep="1"><p>Line one<br>line two</p><p><br></p><p>Line three</p></blockquote>',
  '<ol><li>One</li><li>Two<ul><li>Sub</li></ul></li></ol>',
  '<p>Between lists.</p>',
  '<ol data-cont="1" data-ltype="a"><li>Three</li></ol>',
  '<table data-header="1"><tbody><tr><td>Head</td><td>Two</td></tr><tr><td>a<br>b</td><td></td></tr></tbody></table>',
  '<pre class="code">if (a &lt; b &amp;&amp; c) {\n  return "x";\n}</pre>',
  '<div class="callout" data-kind="warning" data-keep="1"><p class="callout-title">Careful</p><p>Hot oven.</p></div>',
  '<div class="texts"><p class="contact">Jonas:</p><p class="me">Hi</p><p class="status">Read</p><p class="time">7:12</p><p class="them">Yo</p></div>',
  '<div class="note" data-variant="2"><p data-nal="center">Dear you,</p><p>Text.</p><p data-nal="deep">— E.</p></div>',
  '<div class="center right" data-inset="1"><p>Right aligned.</p></div>',
  `<figure class="image" data-kind="portrait" data-size="2" data-flow="left"><img src="${PNG}" alt="A &quot;portrait&quot;"><figcaption>Caption <em>here</em></figcaption></figure>`,
  `<figure class="image" data-size="3" data-page="1"><img src="${PNG}" alt=""></figure>`,
  `<figure class="image qr" data-qr="https://example.com/news" data-size="1" data-kind="qr"><img src="${PNG}" alt="QR code"><figcaption>Scan <a href="https://x.example">me</a></figcaption></figure>`,
  '<p>Last paragraph with <strong><em>formats</em></strong>, <span class="smallcaps">small caps</span> and a tab\tand line<br>break.</p>',
].join('');

/** The fixture book record (already in the form `sanitizeBook` and `ensureDefaults` leave). */
export function fixtureBook() {
  return {
    id: 'bfixture1',
    title: `The ${HOSTILE} Book`,
    subtitle: `A ${HOSTILE} subtitle`,
    author: 'Ann <Lee> & "Co"',
    contributors: [
      { name: 'Bo Ek', role: 'aut' },
      { name: 'Ed <Itor>', role: 'edt' },
      { name: '  ', role: 'ill' },
      { name: 'Tran Slator', role: 'trl' },
    ],
    publisher: 'Pub & Sons',
    publisherLink: 'javascript:alert(1)',
    seriesName: 'The <Series>',
    seriesNumber: '2',
    titleLogo: { src: SVG, place: 'middle', size: 'large' },
    language: 'en',
    opts: {},
    platforms: ['kindle', 'apple', 'nook', 'kobo', 'google'],
    store: { amazonStore: 'com', amazonTag: 'tag-20', appleToken: '' },
    numbering: { initial: 1, resetParts: false },
    terms: {},
    headImages: {
      'hi-a': { src: PNG, alt: 'A "map" <of> the sea', w: 300, h: 600 },
      'hi-b': { src: SVG, alt: 'Drawing' },
    },
    notes: {
      f1: { kind: 'foot', html: '<p>Foot <em>note</em> &amp; text<sup class="noteref" data-note="e1"></sup>.</p><ul><li>one</li><li>two</li></ul>' },
      e1: { kind: 'end', html: '<p>End note with <a class="internal-link" data-target="ch1">a link back</a>.</p>' },
      e2: { kind: 'end', html: '' },
    },
    elements: [
      { id: 'blurbs1', type: 'blurbs', title: 'Praise for {book}', html: '<p>“Great.”</p><p class="attribution">— A Critic</p>' },
      { id: 'half1', type: 'halftitle', title: '', html: '', includeIn: 'all' },
      { id: 'title1', type: 'title', title: '', html: '' },
      { id: 'copy1', type: 'copyright', title: '', html: '<p>Copyright © 2026 Ann Lee</p><p>All rights reserved.</p>' },
      { id: 'ded1', type: 'dedication', title: '', html: '<div class="center"><p>For you</p></div>', headOwn: { place: 'top', text: 'plain', tsize: 'small' } },
      { id: 'epi1', type: 'epigraph', title: '', html: '<blockquote><p>Words.</p><p class="attribution">— Poet</p></blockquote>' },
      { id: 'toc1', type: 'toc', title: '{contents}', html: '', tocOptions: { chaptersInParts: true, subtitles: true, subheads: true, subheadLevels: 2 } },
      { id: 'fore1', type: 'foreword', title: `Foreword ${HOSTILE}`, author: 'Guest <Writer>', html: '<p>Intro.</p><hr><p>After break.</p>' },
      { id: 'pro1', type: 'prologue', title: 'Prologue', subtitle: 'Before it all', html: '<blockquote><p>Opening quote.</p></blockquote><p>First after quote.</p>' },
      { id: 'vol1', type: 'volume', title: 'Volume <One>', author: 'Ann & Bo', html: '<p><br></p>', headImage: 'hi-a', headImagePos: 'fullpage' },
      { id: 'part1', type: 'part', title: '', subtitle: 'Sub <part>', html: '', vol: 'vol1', headImage: 'hi-a', headImagePos: 'above' },
      { id: 'ch1', type: 'chapter', title: '', html: CHAPTER_ONE, vol: 'vol1', headImage: 'hi-b', headImagePos: 'below', author: 'Guest' },
      { id: 'ch2', type: 'chapter', title: `Chapter ${HOSTILE}`, subtitle: 'On the <way>', html: '<p>Second chapter<sup class="noteref" data-note="e2"></sup>.</p><h2>Heading</h2><p>More.</p>', vol: 'vol1', headImage: 'hi-a', headImagePos: 'spread' },
      { id: 'img1', type: 'fullimage', title: 'A <picture>', html: '', image: PNG, alt: '' },
      { id: 'img2', type: 'fullimage', title: 'Empty', html: '' },
      { id: 'vol2', type: 'volume', title: 'Second', html: `<figure class="image" data-size="4" data-page="1"><img src="${PNG}" alt="Cover"></figure><p>Volume text.</p>` },
      { id: 'ch3', type: 'chapter', title: 'Unnumbered', numbered: false, html: '<div class="texts"><p class="them">Hi</p></div><p>After texts.</p>', vol: 'vol2' },
      { id: 'unc1', type: 'uncategorized', title: '', html: '<p>Loose.</p>', vol: 'vol2', headOwn: { align: 'left', size: 'large', space: 'none' } },
      { id: 'epil1', type: 'epilogue', title: 'Epilogue', html: '<p>The end.</p>' },
      { id: 'end1', type: 'endnotes', title: 'Notes', html: '' },
      { id: 'bib1', type: 'bibliography', title: 'Bibliography', html: '<p>Author, <em>Book</em>, 1999.</p>' },
      { id: 'glo1', type: 'glossary', title: 'Glossary', html: '<p><strong>Term</strong>: meaning.</p>' },
      {
        id: 'about1', type: 'about', title: 'About the Author', html: '<p>Ann writes.</p>',
        socials: [
          { service: 'instagram', value: '@ann"lee<x>' },
          { service: 'amazon', value: 'ann-lee' },
          { service: 'mastodon', value: 'ann@social.example' },
          { service: 'website', value: 'javascript:alert(1)' },
          { service: 'x', value: '' },
          { service: 'nonsense', value: 'x' },
        ],
      },
      { id: 'also1', type: 'alsoby', title: 'Also by {author}', excludeCurrent: true, html: `<p>The ${HOSTILE.replace(/[<>&]/g, '')} Book</p><p><a class="store-link" data-ids="{}"><em>Other</em></a></p>` },
      { id: 'news1', type: 'newsletter', title: 'Join My Newsletter', html: '<p><a href="mailto:ann@example.com">Write</a> or <a href="https://example.com/join">join</a>.</p>' },
    ],
  };
}
