import { describe, expect, test } from 'vitest';
import { en } from '../../../ui/src/i18n/en';
import { es } from '../../../ui/src/i18n/es';
import { catalogues, placeholders, texts } from '../support/catalogueTexts';

const languages = Object.keys(catalogues);

const english = texts(en);

test('the English catalogue has its 206 keys in 16 groups, in order', () => {
  expect(Object.entries(en).map(([group, keys]) => [group, Object.keys(keys).length])).toEqual([
    ['app', 1],
    ['tabs', 2],
    ['settings', 25],
    ['menu', 1],
    ['about', 8],
    ['licenses', 7],
    ['folders', 6],
    ['watermark', 13],
    ['size', 2],
    ['positions', 7],
    ['styles', 11],
    ['common', 1],
    ['publish', 28],
    ['galleries', 25],
    ['selections', 26],
    ['errors', 43],
  ]);
  expect(english.size).toBe(206);
});

describe.each(languages)('%s', (language) => {
  const own = texts(catalogues[language]!);

  test('holds the English keys, in the same order, each with its placeholders', () => {
    expect([...own.keys()]).toEqual([...english.keys()]);
    for (const [key, text] of own) {
      expect({ key, placeholders: placeholders(text) }).toEqual({
        key,
        placeholders: placeholders(english.get(key)!),
      });
    }
  });

  // A text's isolates are the values put into it, which the page finds by their controls.
  test('no text is empty, holds markup, isolates or three dots; only the licence notice has line breaks', () => {
    for (const [key, text] of own) {
      expect({
        key,
        empty: text.trim() === '',
        markup: /<[a-z/!]/i.test(text),
        isolates: /[\u2066-\u2069]/.test(text),
        dots: text.includes('...'),
      }).toEqual({
        key,
        empty: false,
        markup: false,
        isolates: false,
        dots: false,
      });
      if (key !== 'licenses.appLicenseText')
        expect({ key, text }).toEqual({ key, text: text.replace(/\n/g, '') });
    }
    const paragraphs = own.get('licenses.appLicenseText')!.split('\n\n');
    expect(paragraphs.length).toBeGreaterThan(1);
    for (const paragraph of paragraphs) expect(paragraph).toMatch(/^\S[^\n]*\S$/);
  });

  test('the note appended to the margin label begins with a blank', () => {
    expect(own.get('watermark.marginNotApplicable')).toMatch(/^ \S/);
  });

  test('the update message ends with the web site host name', () => {
    expect(own.get('errors.appUpdateRequired')).toMatch(/ varaza\.app\.$/);
  });
});

// A French "?", "!" or ";" stands after a narrow no-break space and a ":" after a no-break
// space, so that no line break parts a sign from its word; a ":" of a time or an address is no
// sign of this kind.
const signs = /[?!;:]/;
const frenchSigns = [...texts(catalogues.fr!)].filter(([, text]) => signs.test(text));

test('French has texts with each of its signs', () => {
  const found = frenchSigns.flatMap(([, text]) => text.match(/[?!;:]/g) ?? []);
  expect(new Set(found)).toEqual(new Set('?!;:'));
});

test.each(frenchSigns)('French %s holds its signs to their word', (_key, text) => {
  const held = text
    .replace(/\u202f[?!;]/g, '')
    .replace(/\u00a0:/g, '')
    .replace(/\d:\d|:\/\//g, '');
  expect(held).not.toMatch(signs);
});

test('the other languages put no blank before ":", "?", "!" or ";"', () => {
  for (const [language, catalogue] of Object.entries(catalogues)) {
    if (language === 'fr') continue;
    for (const [key, text] of texts(catalogue))
      expect({ language, key, blank: /\s[:?!;]/.test(text) }).toEqual({
        language,
        key,
        blank: false,
      });
  }
});

test('French holds its guillemets to what they quote with a no-break space, so no line break parts them', () => {
  const guillemets = [...texts(catalogues.fr!)].filter(([, text]) => /[«»]/.test(text));
  expect(guillemets.length).toBeGreaterThan(0);
  for (const [key, text] of guillemets) {
    expect({ key, text: text.replace(/«\u00a0/g, '').replace(/\u00a0»/g, '') }).toEqual({
      key,
      text: expect.not.stringMatching(/[«»]/) as unknown,
    });
  }
});

test('Spanish opens every question and exclamation', () => {
  for (const [key, text] of texts(es)) {
    const count = (mark: string) => text.split(mark).length - 1;
    expect({ key, questions: count('¿'), exclamations: count('¡') }).toEqual({
      key,
      questions: count('?'),
      exclamations: count('!'),
    });
  }
});

test.each([
  {
    key: 'galleries.confirmDelete',
    en: '"{{name}}"',
    fr: '«\u00a0{{name}}\u00a0»',
    es: '«{{name}}»',
    pt: '"{{name}}"',
  },
  {
    key: 'galleries.confirmUnlock',
    en: '"{{name}}"',
    fr: '«\u00a0{{name}}\u00a0»',
    es: '«{{name}}»',
    pt: '"{{name}}"',
  },
  {
    key: 'selections.conflictBody',
    en: '"{{fileName}}"',
    fr: '«\u00a0{{fileName}}\u00a0»',
    es: '"{{fileName}}"',
    pt: '"{{fileName}}"',
  },
  {
    key: 'publish.interruptedBody',
    en: '“{{name}}”',
    fr: '«\u00a0{{name}}\u00a0»',
    es: '«{{name}}»',
    pt: '“{{name}}”',
  },
])('$key quotes the name as each language does', ({ key, ...quoted }) => {
  for (const [language, catalogue] of Object.entries(catalogues)) {
    expect({ language, text: texts(catalogue).get(key) }).toEqual({
      language,
      text: expect.stringContaining(quoted[language as keyof typeof quoted]) as unknown,
    });
  }
});
