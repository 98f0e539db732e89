import { beforeEach, describe, expect, test } from 'vitest';
import {
  defaultPublishSettings,
  loadPublishSettings,
  parsePublishSettings,
  savePublishSettings,
  type PublishSettings,
} from '../../../ui/src/storage/publishSettings';

const defaults = defaultPublishSettings('© Your Name');
const load = (stored: unknown) =>
  parsePublishSettings(typeof stored === 'string' ? stored : JSON.stringify(stored), '© Your Name');

describe('loading the publish settings', () => {
  test.each([
    ['nothing stored', null],
    ['an empty text', ''],
    ['text that is not JSON', '{"kind":'],
    ['JSON that is not an object', '[1,2]'],
    ['JSON null', 'null'],
    ['a text of null', { text: null, opacity: 10 }],
    ['a text that is a number', { text: 5, opacity: 10 }],
  ])('%s gives all the defaults', (_, stored) => {
    expect(
      parsePublishSettings(
        stored === null || typeof stored === 'string' ? stored : JSON.stringify(stored),
        '© Your Name',
      ),
    ).toEqual(defaults);
  });

  test('numbers are clamped, non-numbers take their default, in-range values stay as they are', () => {
    expect(
      load({ opacity: 150, scale: '50', margin: -2, maxDimension: 1001, position: 'middle' }),
    ).toEqual({
      ...defaults,
      opacity: 100,
      scale: 20,
      margin: 0,
      maxDimension: 1001,
      position: 'bottomRight',
    });
  });

  test.each([
    ['opacity', 33.5, 33.5],
    ['opacity', null, 70],
    ['scale', 10, 20],
    ['scale', true, 20],
    ['margin', 11, 10],
    ['maxDimension', 100, 600],
    ['maxDimension', 1e9, 1600],
  ] as const)('%s %j loads as %j', (field, value, expected) => {
    expect(load({ [field]: value })[field]).toBe(expected);
  });

  test('a stored object replaces the fields it has and keeps the defaults of the others', () => {
    const stored = {
      kind: 'logo',
      logoPath: '/l/logo.png',
      position: 'auto',
      enabledFormats: ['TIFF', 'JPEG'],
      extra: 1,
    };
    expect(load(stored)).toEqual({
      ...defaults,
      kind: 'logo',
      logoPath: '/l/logo.png',
      position: 'auto',
      enabledFormats: ['TIFF', 'JPEG'],
    });
  });

  test.each([
    ['kind', 3],
    ['logoPath', ['x']],
    ['enabledFormats', 'JPEG'],
    ['enabledFormats', [1, 'PNG']],
    ['enabledFormats', null],
  ] as const)('a %s of the wrong type takes its default', (field, value) => {
    expect(load({ [field]: value })).toEqual(defaults);
  });

  // The store of the settings holds the text within its limit (storedValueStores.test.ts).
  describe('the watermark text', () => {
    test.each([
      ['an empty text stays empty', '', ''],
      ['markup and braces are text', '<b>{{x}}</b>', '<b>{{x}}</b>'],
    ])('%s', (_, text, expected) => {
      expect(load({ text }).text).toBe(expected);
    });
  });
});

describe('saving', () => {
  beforeEach(() => localStorage.clear());

  test('a first start writes the defaults in the UI language, in the fixed key order', () => {
    savePublishSettings(loadPublishSettings());
    expect(localStorage.getItem('varaza:publish-settings')).toBe(
      '{"kind":"text","text":"© Your Name","logoPath":null,"position":"bottomRight","opacity":70,"scale":20,"margin":3,"maxDimension":1600,"enabledFormats":["JPEG","PNG","WEBP","TIFF"]}',
    );
  });

  test('the key order is fixed whatever order the values come in', () => {
    const shuffled = {
      enabledFormats: ['PNG'],
      maxDimension: 800,
      margin: 1,
      scale: 30,
      opacity: 5,
      position: 'center',
      logoPath: '/a',
      text: 't',
      kind: 'logo',
    };
    savePublishSettings(shuffled as PublishSettings);
    expect(
      Object.keys(JSON.parse(localStorage.getItem('varaza:publish-settings')!) as object),
    ).toEqual(Object.keys(defaults));
  });
});
