// Back-cover text from the store description.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blurbFromListing } from './blurb.js';
import { kdpHTML, plainOf, priceOf } from './description.js';

test('the description becomes back-cover text with bold and italic marks', () => {
  const html = '<h4>Storm</h4><p><b>A storm</b> is <i>coming</i>.<br>Nobody leaves.</p><ul><li>One</li><li>Two</li></ul><div>End</div>';
  assert.equal(blurbFromListing(html), 'Storm\n\n**A storm** is _coming_.\nNobody leaves.\n\nOne\n\nTwo\n\nEnd');
});

test('description markup keeps only what the store accepts', () => {
  const doc = new DOMParser().parseFromString('<body><div><span style="font-weight: 700; color: red">Bold</span> <span style="font-style:italic;font-family:X">it</span><p>inner</p></div><p> </p><h2>Head<br></h2><font size="7">big</font><p>x<br></p></body>', 'text/html');
  assert.equal(kdpHTML(doc.body), '<b>Bold</b> <i>it</i><p>inner</p><h4>Head<br></h4>big<p>x</p>');
  assert.equal(plainOf('<p>One</p><p>Two<br>Three</p>'), 'One\nTwo\nThree');
  assert.deepEqual(['3,99', '-2', '', 'abc'].map(priceOf), [3.99, 0, null, null]);
});
