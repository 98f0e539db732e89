import { afterEach, describe, expect, test, vi } from 'vitest';
import { startI18n, translate, type TranslationKey } from '../../../ui/src/i18n';

function startIn(language: string): void {
  localStorage.setItem('varaza:lang', language);
  startI18n();
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('plural forms', () => {
  test.each([
    { language: 'en', count: 0, text: '0 images detected' },
    { language: 'en', count: 1, text: '1 image detected' },
    { language: 'en', count: 2, text: '2 images detected' },
    { language: 'en', count: 1234, text: '1234 images detected' },
    { language: 'en', count: 1_000_000, text: '1000000 images detected' },
  ])('$language, $count', ({ language, count, text }) => {
    startIn(language);
    expect(translate('folders.imagesDetected', { count })).toBe(text);
  });

  test('a plural base key asked for without a count has no text of its own', () => {
    startIn('en');
    expect(translate('folders.imagesDetected')).toBe('folders.imagesDetected');
  });
});

describe('placeholders', () => {
  test.each<{ what: string; key: TranslationKey; values: Record<string, string | number>; text: string }>([
    {
      what: 'numbers as plain digits',
      key: 'size.maxDimension',
      values: { value: 1600 },
      text: 'Max resolution: 1600px (long side)',
    },
    {
      what: 'values inserted without escaping',
      key: 'publish.logUploaded',
      values: { fileName: '<b>R&D "1"</b>.jpg' },
      text: '✓ <b>R&D "1"</b>.jpg',
    },
    {
      what: 'a placeholder without a value stays',
      key: 'publish.logRetrying',
      values: { fileName: 'a.jpg', attempt: 2 },
      text: 'Retrying a.jpg (2/{{attempts}})…',
    },
    {
      what: 'an inserted value is not searched for placeholders',
      key: 'selections.logFailed',
      values: { fileName: '{{error}} {{count}}', error: 'disk full', count: 3 },
      text: '✗ {{error}} {{count}} — disk full',
    },
    {
      what: 'an inserted value is not searched for nested keys or replacement patterns',
      key: 'errors.unknown',
      values: { detail: "$t(about.open) $& $1 $$ $'" },
      text: "Unexpected error: $t(about.open) $& $1 $$ $'",
    },
    {
      what: 'a value of 0 is inserted',
      key: 'galleries.counts',
      values: { selected: 0, total: 12 },
      text: '0/12 selected',
    },
  ])('$what', ({ key, values, text }) => {
    startIn('en');
    expect(translate(key, values)).toBe(text);
  });

  test('the margin label and its centred note read as one sentence', () => {
    startIn('en');
    expect(translate('watermark.margin', { value: 3 }) + translate('watermark.marginNotApplicable')).toBe(
      'Margin: 3% (not applicable when centered)',
    );
  });

  test('a key without a text gives the key itself', () => {
    startIn('en');
    expect(translate('errors.noSuchCode' as TranslationKey, { detail: 'x' })).toBe('errors.noSuchCode');
  });
});
