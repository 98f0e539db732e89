import { describe, expect, it } from 'vitest';
import { filterGalleries, normalizeFilterText } from '../../../ui/src/manage/galleryFilter';
import { gallery } from './fixtures';

const galleries = [
  gallery('a', { name: 'WEDDING Lisbon', lockedAt: '2026-12-02T09:00:00Z' }),
  gallery('b', { name: 'Portraits', clientReference: 'ref-wedding-7' }),
  gallery('c', { name: 'Christening', clientReference: 'REF-3' }),
  gallery('d', { name: 'Élodie & Tom', clientReference: '', lockedAt: '2026-12-03T09:00:00Z' }),
];
const ids = (text: string, lockedOnly = false) =>
  filterGalleries(galleries, normalizeFilterText(text), lockedOnly).map((g) => g.id);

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

  it('normalises outer spaces and case only', () => {
    expect(normalizeFilterText('  Ref 2026 ')).toBe('ref 2026');
    expect(normalizeFilterText('ÉTÉ')).toBe('été');
  });
});
