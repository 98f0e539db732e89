import { describe, expect, it } from 'vitest';
import {
  renderedRows,
  rowHeight,
  rowIndexAt,
  rowOffsetsOf,
  shownRowKeys,
} from '../../../ui/src/manage/virtualRows';
import { filterGalleries } from '../../../ui/src/manage/galleryFilter';
import { gallery } from './fixtures';

const plain = { clientReference: null };
const referenced = { clientReference: 'REF-1' };
const rows = (
  count: number,
  pick: (i: number) => { clientReference: string | null } = () => plain,
) => Array.from({ length: count }, (_, i) => pick(i));

describe('row heights', () => {
  it.each([
    [null, 56],
    ['', 56],
    [' ', 72],
    ['REF-2026-014', 72],
  ])('a client reference of %j gives a row of %i px', (clientReference, height) => {
    expect(rowHeight({ clientReference })).toBe(height);
  });

  it('offsets start at 0 and end at the height of all rows', () => {
    expect([...rowOffsetsOf([plain, referenced, plain])]).toEqual([0, 56, 128, 184]);
    expect([...rowOffsetsOf([])]).toEqual([0]);
  });

  it('a row drawn higher than its own height takes the drawn height, one drawn lower keeps its own', () => {
    const drawn = new Map([
      ['0:a', 90],
      ['0:b', 60],
      ['0:gone', 300],
    ]);
    expect([...rowOffsetsOf([plain, referenced, plain], ['0:a', '0:b', '0:c'], drawn)]).toEqual([
      0, 90, 162, 218,
    ]);
  });
});

describe('rowIndexAt', () => {
  const mixed = rowOffsetsOf([plain, referenced, plain]); // 0, 56, 128, 184
  it.each([
    [0, 0],
    [55.5, 0],
    [56, 1],
    [127, 1],
    [128, 2],
    [183, 2],
    [184, 2],
    [10_000, 2],
    [-5, 0],
  ])('y %d lies in row %i of the 56/72/56 list', (y, index) => {
    expect(rowIndexAt(mixed, y)).toBe(index);
  });

  it('gives 0 with no rows and the only row for any y with one', () => {
    expect(rowIndexAt(rowOffsetsOf([]), 100)).toBe(0);
    expect(rowIndexAt(rowOffsetsOf([plain]), 100)).toBe(0);
  });

  it('agrees with a linear search at every tenth pixel of a mixed list', () => {
    const typed = rowOffsetsOf(rows(500, (i) => (i % 3 === 0 || i % 7 === 0 ? referenced : plain)));
    const offsets = [...typed];
    const wrong = [];
    for (let y = 0; y <= offsets[500]! + 50; y += 10) {
      let expected = 0;
      while (expected + 1 < 500 && offsets[expected + 1]! <= y) expected++;
      if (rowIndexAt(typed, y) !== expected) wrong.push(y);
    }
    expect(wrong).toEqual([]);
  });
});

describe('the rows built at a scroll offset', () => {
  const hundred = rowOffsetsOf(rows(100));
  const tenThousand = rowOffsetsOf(rows(10_000));
  const tenThousandMixed = rowOffsetsOf(rows(10_000, (i) => (i % 2 ? referenced : plain))); // pairs of 128 px
  it.each([
    ['3 mixed rows', rowOffsetsOf([plain, referenced, plain]), 0, 0, 3],
    ['100 rows', hundred, 0, 0, 11],
    ['100 rows', hundred, 1000, 14, 28],
    ['100 rows', hundred, 5600 - 360, 90, 100],
    ['10,000 rows', tenThousand, 0, 0, 11],
    ['10,000 rows', tenThousand, 280_000, 4996, 5011],
    ['10,000 rows', tenThousand, 560_000 - 360, 9990, 10_000],
    ['10,000 mixed rows', tenThousandMixed, 0, 0, 9],
    ['10,000 mixed rows', tenThousandMixed, 64_000, 997, 1009],
    ['10,000 mixed rows', tenThousandMixed, 640_000 - 360, 9991, 10_000],
  ])('%s at %i px build rows %i to %i', (_, offsets, scrollTop, first, end) => {
    expect(renderedRows(offsets, scrollTop)).toEqual({ first, end });
  });

  it('builds every row that meets the band of viewport and overscans, and only those', () => {
    const wrong = [];
    for (const offsets of [hundred, tenThousand, tenThousandMixed]) {
      const count = offsets.length - 1;
      for (let scrollTop = 0; scrollTop <= offsets[count]!; scrollTop += 997) {
        const { first, end } = renderedRows(offsets, scrollTop);
        const bandTop = Math.max(0, scrollTop - 200);
        const bandBottom = scrollTop + 360 + 200;
        const coversBand =
          offsets[first]! <= bandTop && (end === count || offsets[end]! > bandBottom);
        const nothingOutside = offsets[first + 1]! > bandTop && offsets[end - 1]! <= bandBottom;
        if (!coversBand || !nothingOutside) wrong.push([count, scrollTop, first, end]);
      }
    }
    expect(wrong).toEqual([]);
  });

  it('builds nothing without rows', () => {
    expect(renderedRows(rowOffsetsOf([]), 0)).toEqual({ first: 0, end: 0 });
  });
});

describe('shownRowKeys', () => {
  // A row keeps the key it has in the list as the service gave it, whatever the filter leaves
  // before it; one object listed twice is two rows.
  const locked = gallery('g', { name: 'Locked', lockedAt: 'x' });
  const open = gallery('g', { name: 'Open' });
  const listed = [locked, open, locked, gallery('h', { lockedAt: 'x' })];
  it.each([
    ['no filter', false, ['0:g', '1:g', '2:g', '0:h']],
    ['locked only', true, ['0:g', '2:g', '0:h']],
  ])('%s', (_, lockedOnly, keys) => {
    expect(shownRowKeys(listed, filterGalleries(listed, '', lockedOnly))).toEqual(keys);
  });
});
