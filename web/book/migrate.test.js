import '../testing/dom.js';
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { migrate } from './migrate.js';
import { ensureDefaults } from './defaults.js';

describe('migrate', () => {
  const notBooks = [null, undefined, 5, 'book', [], [{ elements: [] }], {}, { title: 'T' }, { elements: {} }, { chapters: 'x' }];
  for (const value of notBooks) {
    test(`${JSON.stringify(value)} is not a book`, () => assert.equal(migrate(value), null));
  }

  test('a record with elements is cleaned and returned', () => {
    const record = JSON.parse('{"title":"T","__proto__":{"x":1},"elements":[{"id":"a","type":"chapter","html":"<p>a</p><script>x</script>"}]}');
    const book = migrate(record);
    assert.equal(book, record);
    assert.deepEqual(book, { title: 'T', elements: [{ id: 'a', type: 'chapter', html: '<p>a</p>' }] });
  });

  test('the older chapters form becomes title page, copyright page and chapters', () => {
    const book = migrate({
      title: 'Old Book',
      author: 'Ann Lee',
      styleId: 'willow',
      uuid: '0f8fad5b-d9cb-469f-a165-70867728950e',
      opts: { align: 'left' },
      copyright: 'Copyright 2019 Ann Lee\n\n  All rights <reserved> & kept  \r\n',
      chapters: [
        { id: 'c1', title: 'One', html: '<p>First</p><img src="x" onerror="alert(1)">' },
        { title: 'Two' },
        { id: 4, title: 'Three', html: '<p>Third</p>' },
        'junk',
      ],
      extra: 'dropped',
    });
    assert.deepEqual(
      { title: book.title, author: book.author, subtitle: book.subtitle, styleId: book.styleId, uuid: book.uuid, opts: book.opts },
      { title: 'Old Book', author: 'Ann Lee', subtitle: '', styleId: 'willow', uuid: '0f8fad5b-d9cb-469f-a165-70867728950e', opts: { align: 'left' } },
    );
    assert.equal('extra' in book, false);
    const [titlePage, copyright, one, two, three] = book.elements;
    assert.deepEqual(book.elements.map((el) => el.type), ['title', 'copyright', 'chapter', 'chapter', 'chapter']);
    assert.equal(titlePage.title, '');
    assert.equal(copyright.title, 'Copyright');
    assert.equal(copyright.html, '<p>Copyright 2019 Ann Lee</p><p>All rights &lt;reserved&gt; &amp; kept</p>');
    assert.equal(one.id, 'c1');
    assert.match(one.html, /^<p>First<\/p>/);
    assert.doesNotMatch(one.html, /onerror|src="x"/, 'the chapter text is sanitised');
    assert.match(two.id, /^[a-z0-9]{8}$/);
    assert.equal(two.html, '<p><br></p>');
    assert.equal(three.id, '4');
  });

  test('an older record without copyright text and with odd values still opens', () => {
    const book = ensureDefaults(migrate({ title: 7, chapters: [{ id: 'a', title: null, html: 5 }] }));
    assert.equal(book.title, '');
    assert.equal(book.elements[1].html, '<p><br></p>');
    assert.deepEqual([book.elements[2].title, book.elements[2].html], ['', '<p><br></p>']);
    assert.equal(book.language, 'en');
  });
});
