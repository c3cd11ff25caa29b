// Titles and series from the names authors give their manuscript files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { titleFromFileName, seriesFromName } from './names.js';

test('a title from a file name: edition and language words at the end go', () => {
  const cases = [
    ['Winter Tales - Large Print.docx', 'Winter Tales'],
    ['winter_tales_ebook.docx', 'winter tales'],
    ['The Sea (Paperback Edition).docx', 'The Sea'],
    ['Le Port - Français.docx', 'Le Port'],
    ['Print.docx', 'Print'],
    ['Notes on Kindle.docx', 'Notes on'],
  ];
  for (const [name, title] of cases) assert.equal(titleFromFileName(name), title, name);
});

test('a series from a file name, and names that only look like one', () => {
  const cases = [
    ['The Long Road (Harbour Series Book 2).docx', { series: 'Harbour Series', number: '2', title: 'The Long Road' }],
    ['Harbour Series Book 2 - The Long Road.docx', { series: 'Harbour Series', number: '2', title: 'The Long Road' }],
    ['The Long Road - Harbour Series Book two.docx', { series: 'Harbour Series', number: '2', title: 'The Long Road' }],
    ['Harbour Series #3 Storm.docx', { series: 'Harbour Series', number: '3', title: 'Storm' }],
    ['Tides [Harbour, Vol. 4.5].docx', { series: 'Harbour', number: '4.5', title: 'Tides' }],
    ['Harbour 2 - The Long Road.docx', { series: 'Harbour', number: '2', title: 'The Long Road' }],
    ['Draft 3 - notes.docx', null],
    ['Chapter 4 - Storm.docx', null],
    ['The Long Road.docx', null],
  ];
  for (const [name, want] of cases) assert.deepEqual(seriesFromName(name), want, name);
});
