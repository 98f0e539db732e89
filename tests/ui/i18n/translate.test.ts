import { afterEach, describe, expect, test, vi } from 'vitest';
import { translate, type TranslationKey } from '../../../ui/src/i18n';
import { catalogues, startIn } from '../support/catalogueTexts';
import { isolated } from '../support/isolated';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('plural forms', () => {
  // French and Portuguese take the singular for 0 and 1, English and Spanish for 1 only; every
  // other count, a million included, takes the plural of the same language.
  const imagesDetected = {
    fr: [
      '0 image détectée',
      '1 image détectée',
      '2 images détectées',
      '1234 images détectées',
      '1000000 images détectées',
    ],
    en: [
      '0 images detected',
      '1 image detected',
      '2 images detected',
      '1234 images detected',
      '1000000 images detected',
    ],
    es: [
      '0 imágenes detectadas',
      '1 imagen detectada',
      '2 imágenes detectadas',
      '1234 imágenes detectadas',
      '1000000 imágenes detectadas',
    ],
    pt: [
      '0 imagem detectada',
      '1 imagem detectada',
      '2 imagens detectadas',
      '1234 imagens detectadas',
      '1000000 imagens detectadas',
    ],
  };
  const counts = [0, 1, 2, 1234, 1_000_000];

  test.each(Object.entries(imagesDetected))('%s', (language, expected) => {
    startIn(language);
    expect(counts.map((count) => translate('folders.imagesDetected', { count }))).toEqual(expected);
  });

  test.each([
    { language: 'fr-CA', count: 0, text: '0 annotée' },
    { language: 'fr-CA', count: 2_000_000, text: '2000000 annotées' },
    { language: 'pt-BR', count: 1, text: '1 anotada' },
    { language: 'es-419', count: 1_000_000, text: '1000000 anotadas' },
    { language: 'en-GB', count: 0, text: '0 comments' },
  ])(
    'a regional language takes the forms of its language: $language, $count',
    ({ language, count, text }) => {
      startIn(language);
      expect(translate('galleries.annotationsCount', { count })).toBe(text);
    },
  );

  test('a plural base key asked for without a count has no text of its own', () => {
    startIn('en');
    expect(translate('folders.imagesDetected')).toBe('folders.imagesDetected');
  });
});

describe('placeholders', () => {
  test.each<{
    what: string;
    key: TranslationKey;
    values: Record<string, string | number>;
    text: string;
  }>([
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
      text: `✓ ${isolated('<b>R&D "1"</b>.jpg')}`,
    },
    {
      what: 'a placeholder without a value stays',
      key: 'publish.logRetrying',
      values: { fileName: 'a.jpg', attempt: 2 },
      text: `Retrying ${isolated('a.jpg')} (2/{{attempts}})…`,
    },
    {
      what: 'an inserted value is not searched for placeholders',
      key: 'selections.logFailed',
      values: { fileName: '{{error}} {{count}}', error: 'disk full', count: 3 },
      text: `✗ ${isolated('{{error}} {{count}}')} — ${isolated('disk full')}`,
    },
    {
      what: 'an inserted value is not searched for nested keys or replacement patterns',
      key: 'errors.unknown',
      values: { detail: "$t(about.open) $& $1 $$ $'" },
      text: `Unexpected error: ${isolated("$t(about.open) $& $1 $$ $'")}`,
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
    expect(
      translate('watermark.margin', { value: 3 }) + translate('watermark.marginNotApplicable'),
    ).toBe('Margin: 3% (not applicable when centered)');
  });

  test('a key without a text gives the key itself', () => {
    startIn('en');
    expect(translate('errors.noSuchCode' as TranslationKey, { detail: 'x' })).toBe(
      'errors.noSuchCode',
    );
  });
});

test.each(Object.entries(catalogues))(
  'in %s every key finds its own text, placeholders left as they are without values',
  (language, catalogue) => {
    startIn(language);
    for (const [group, keys] of Object.entries(catalogue)) {
      for (const [key, text] of Object.entries(keys as Record<string, string>)) {
        const asked = `${group}.${key.replace(/_(one|other)$/, '')}` as TranslationKey;
        const count = key.endsWith('_one') ? 1 : key.endsWith('_other') ? 5 : undefined;
        const found = translate(asked, count === undefined ? {} : { count });
        expect({ key: asked, found }).toEqual({
          key: asked,
          found: text.replace('{{count}}', String(count)),
        });
      }
    }
  },
);
