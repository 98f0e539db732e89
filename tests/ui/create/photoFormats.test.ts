import { describe, expect, test } from 'vitest';
import { enabledExtensions, listingKey, toggleFormat } from '../../../ui/src/create/photoFormats';

describe('enabledExtensions', () => {
  test.each([
    {
      ticked: ['JPEG', 'PNG', 'WEBP', 'TIFF'],
      extensions: ['jpg', 'jpeg', 'png', 'webp', 'tiff', 'tif'],
    },
    {
      ticked: ['TIFF', 'WEBP', 'PNG', 'JPEG'],
      extensions: ['jpg', 'jpeg', 'png', 'webp', 'tiff', 'tif'],
    },
    { ticked: ['TIFF'], extensions: ['tiff', 'tif'] },
    { ticked: ['TIFF', 'JPEG'], extensions: ['jpg', 'jpeg', 'tiff', 'tif'] },
    { ticked: [], extensions: [] },
    { ticked: ['GIF', 'PNG', 'jpeg'], extensions: ['png'] },
  ])('$ticked gives $extensions', ({ ticked, extensions }) => {
    expect(enabledExtensions(ticked)).toEqual(extensions);
  });

  test('the listing key does not change when the same formats are ticked in another order', () => {
    expect(listingKey(['JPEG', 'PNG', 'WEBP', 'TIFF'])).toBe('jpg,jpeg,png,webp,tiff,tif');
    expect(listingKey(['PNG', 'JPEG'])).toBe(listingKey(['JPEG', 'PNG']));
    expect(listingKey(['PNG', 'GIF'])).toBe(listingKey(['PNG']));
  });
});

describe('toggleFormat', () => {
  test('unticking then ticking PNG again moves it to the end', () => {
    const unticked = toggleFormat(['JPEG', 'PNG', 'WEBP', 'TIFF'], 'PNG');
    expect(unticked).toEqual(['JPEG', 'WEBP', 'TIFF']);
    expect(toggleFormat(unticked, 'PNG')).toEqual(['JPEG', 'WEBP', 'TIFF', 'PNG']);
  });
});
