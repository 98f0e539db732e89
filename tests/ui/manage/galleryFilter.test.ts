import { describe, expect, it } from 'vitest';
import { filterGalleries, normalizeFilterText } from '../../../ui/src/manage/galleryFilter';
import { gallery } from './fixtures';

const galleries = [
  gallery('a', { name: 'WEDDING Lisbon', lockedAt: '2026-12-02T09:00:00Z' }),
  gallery('b', { name: 'Portraits', clientReference: 'ref-wedding-7' }),
  gallery('c', { name: 'Christening', clientReference: 'REF-3' }),
  gallery('d', { name: 'Élodie & Tom', clientReference: '', lockedAt: '2026-12-03T09:00:00Z' }),
];
// A name with an override of its own, as the service may give one.
const marked = gallery('e', { name: 'Lisbon \u202eafter\u202c', clientReference: 'X\u200f-9' });
const ids = (text: string, lockedOnly = false, listed = galleries) =>
  filterGalleries(listed, normalizeFilterText(text), lockedOnly).map((g) => g.id);

describe('the gallery filter', () => {
  it.each([
    ['', false, ['a', 'b', 'c', 'd']],
    ['   ', false, ['a', 'b', 'c', 'd']],
    ['  Wedding ', false, ['a', 'b']],
    ['DING', false, ['a', 'b']],
    ['ref-', false, ['b', 'c']],
    ['élodie', false, ['d']],
    ['elodie', false, []],
    ['wedding', true, ['a']],
    ['', true, ['a', 'd']],
    ['nothing like it', false, []],
  ])('%j (locked only: %s) keeps %j', (text, lockedOnly, expected) => {
    expect(ids(text, lockedOnly)).toEqual(expected);
  });

  // As copied from a line of the page: a name between the page's isolates, or with marks, and
  // a name or reference with marks of its own.
  it.each([
    ['\u2068WEDDING Lisbon\u2069', false, ['a']],
    ['\u2068 Wedding \u2069', false, ['a', 'b']],
    ['\u200eélodie\u200f', false, ['d']],
    ['\u202aref-3\u202c', false, ['c']],
    ['\u2066portraits\u2069', false, ['b']],
    ['\u2067\u202b\u202d\u202e', false, ['a', 'b', 'c', 'd', 'e']],
    ['\u2068wedding\u2069', true, ['a']],
    ['lisbon after', false, ['e']],
    ['\u2068Lisbon \u202eafter\u202c\u2069', false, ['e']],
    ['x-9', false, ['e']],
  ])('%j (locked only: %s) keeps %j', (text, lockedOnly, expected) => {
    expect(ids(text, lockedOnly, [...galleries, marked])).toEqual(expected);
  });

  it('normalises outer spaces and case only', () => {
    expect(normalizeFilterText('  Ref 2026 ')).toBe('ref 2026');
    expect(normalizeFilterText('ÉTÉ')).toBe('été');
  });

  it('leaves out every direction mark, and keeps the joiners and spaces that are not marks', () => {
    const marks = '\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u061c';
    expect(normalizeFilterText(`${marks}A${marks}b${marks}`)).toBe('ab');
    expect(normalizeFilterText('a\u200db\u00a0c\u202fd')).toBe('a\u200db\u00a0c\u202fd');
  });
});
