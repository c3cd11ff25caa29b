// QR pictures as a browser shows them: the PNG must load at its full size and
// read back as the address it was made for.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import jsQR from 'jsqr';
import qrcode from 'qrcode-generator';
import { openPage } from './harness.js';

let session;
before(async () => {
  session = await openPage();
});
after(async () => {
  await session?.close();
});

// Module count of the code for an address, worked out here with the same
// settings, to check the picture's size independently.
function modulesFor(address) {
  const qr = qrcode(0, 'M');
  const before = qrcode.stringToBytes;
  qrcode.stringToBytes = qrcode.stringToBytesFuncs['UTF-8'];
  qr.addData(address, 'Byte');
  qrcode.stringToBytes = before;
  qr.make();
  return qr.getModuleCount();
}

// Renders the code in the page and returns its natural size and its pixels
// as one grey byte each.
async function renderInPage(typed) {
  return session.page.evaluate(async (text) => {
    const { qrURL, qrPNG, qrFigureHTML } = await import('/book/qr.js');
    const address = qrURL(text);
    const holder = document.createElement('div');
    holder.innerHTML = qrFigureHTML(address, 'Scan me');
    document.body.replaceChildren(holder);
    const img = holder.querySelector('img');
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const g = canvas.getContext('2d');
    g.drawImage(img, 0, 0);
    const rgba = g.getImageData(0, 0, canvas.width, canvas.height).data;
    let grey = '';
    for (let i = 0; i < rgba.length; i += 4) grey += String.fromCharCode(rgba[i]);
    return {
      address, width: img.naturalWidth, height: img.naturalHeight, grey,
      cached: qrPNG(address) === img.getAttribute('src'),
    };
  }, typed);
}

function decode({ width, height, grey }) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const v = grey.charCodeAt(i);
    rgba[i * 4] = v;
    rgba[i * 4 + 1] = v;
    rgba[i * 4 + 2] = v;
    rgba[i * 4 + 3] = 255;
  }
  return jsQR(rgba, width, height);
}

const ADDRESSES = [
  ['example.com/newsletter', 'https://example.com/newsletter'],
  ['http://www.example.org/', 'http://www.example.org/'],
  ['https://bücher.example/straße?q=ä&x="1"', 'https://bücher.example/straße?q=ä&x="1"'],
  [`https://example.com/${'long-path/'.repeat(20)}`, `https://example.com/${'long-path/'.repeat(20)}`],
];

test('a QR picture reads back as its address at (modules + 8) × 12 pixels', async () => {
  for (const [typed, address] of ADDRESSES) {
    const shown = await renderInPage(typed);
    assert.equal(shown.address, address);
    const side = (modulesFor(address) + 8) * 12;
    assert.equal(shown.width, side, `width for ${address}`);
    assert.equal(shown.height, side, `height for ${address}`);
    assert.ok(shown.cached, 'the same address gives the cached picture');
    // Only pure black and white: 12-pixel squares, no smoothing.
    assert.ok(/^[\x00\xff]*$/.test(shown.grey), 'pixels are black or white');
    const code = decode(shown);
    assert.ok(code, `no code found for ${address}`);
    assert.equal(code.data, address);
  }
  assert.deepEqual(session.errors, []);
});

// The QR reader and every other reader of book text parse markup the same
// way; in a real browser that parse must neither run nor load anything.
test('book markup is read in the page without running or loading anything', async () => {
  const requests = [];
  const onRequest = (req) => requests.push(req.url());
  session.page.on('request', onRequest);
  try {
    const result = await session.page.evaluate(async (origin) => {
      const { toBlocks } = await import('/book/markup.js');
      const { safeHTML } = await import('/book/sanitize.js');
      window.__ran = 0;
      const html = `<p>a<img src="${origin}/track.png" onerror="window.__ran++"></p>`
        + '<script>window.__ran++</script><svg><script>window.__ran++</script></svg>'
        + `<p style="background:url(${origin}/bg.png)">b <a href="https://example.com" data-print="qr">c</a></p>`
        + `<iframe src="${origin}/frame.html" onload="window.__ran++"></iframe><video poster="${origin}/poster.png"></video>`;
      const blocks = toBlocks(html);
      safeHTML(html);
      await new Promise((resolve) => setTimeout(resolve, 300));
      return { ran: window.__ran, types: blocks.map((b) => b.type) };
    }, session.origin);
    assert.equal(result.ran, 0);
    assert.deepEqual(result.types, ['p', 'p', 'image']);
    const loads = requests.filter((url) => /track|bg|frame|poster/.test(url));
    assert.deepEqual(loads, []);
  } finally {
    session.page.off('request', onRequest);
  }
});
