import { beforeEach, describe, expect, test } from 'vitest';
import { parentFolder } from '../../../ui/src/storage/lastFolders';
import {
  readOriginalsFolders,
  rememberOriginalsFolder,
} from '../../../ui/src/storage/originalsFolders';

describe('parentFolder', () => {
  test.each([
    ['/home/ana/logos/studio.png', '/home/ana/logos'],
    ['/studio.png', '/studio.png'],
    ['studio.png', 'studio.png'],
    ['C:\\Users\\ana\\logo.png', 'C:\\Users\\ana'],
    ['/home/ana\\odd/logo.png', '/home/ana\\odd'],
    ['/home/ana/dir\\logo.png', '/home/ana/dir'],
    ['', ''],
  ])('%j → %j', (path, folder) => {
    expect(parentFolder(path)).toBe(folder);
  });
});

describe('originalsFolders', () => {
  beforeEach(() => localStorage.clear());
  const key = 'varaza:gallery-source-folders';

  test.each([
    ['absent', null],
    ['empty', ''],
    ['not JSON', '{'],
    ['a list', '["/a"]'],
    ['a number', '3'],
  ])('a stored map that is %s reads as empty, and the next entry replaces it', (_, stored) => {
    if (stored !== null) localStorage.setItem(key, stored);
    expect(readOriginalsFolders()).toEqual({});
    rememberOriginalsFolder('g1', '/photos/a');
    expect(JSON.parse(localStorage.getItem(key)!)).toEqual({ g1: '/photos/a' });
  });

  test('entries are added or replaced, never removed; entries that are not texts are left out', () => {
    localStorage.setItem(key, JSON.stringify({ g1: '/a', g2: '/b', g3: 7 }));
    rememberOriginalsFolder('g2', '/c');
    expect(readOriginalsFolders()).toEqual({ g1: '/a', g2: '/c' });
  });
});
