import { renderToStaticMarkup } from 'react-dom/server';
import type { ReactNode } from 'react';
import { describe, expect, test } from 'vitest';
import { breakableName, breakableValues } from '../../../ui/src/frame/breakableName';
import { ErrorLine } from '../../../ui/src/frame/ErrorLine';
import { LogBox } from '../../../ui/src/frame/LogBox';
import { isolate, translate } from '../../../ui/src/i18n';
import { startIn } from '../support/catalogueTexts';

const markup = (nodes: ReactNode) => renderToStaticMarkup(<>{nodes}</>);

describe('breakableName', () => {
  test.each([
    {
      what: 'a name without a blank, after each of its separators',
      name: 'Mariage_Dupont-Durand_2026-06-15_grand_format_0000',
      shown:
        'Mariage_<wbr/>Dupont-<wbr/>Durand_<wbr/>2026-<wbr/>06-<wbr/>15_<wbr/>grand_<wbr/>format_<wbr/>0000',
    },
    {
      what: 'a name with blanks, only inside its words',
      name: "Séance photo de la famille Lefèvre-Dubois au parc de la Tête d'Or, automne 2026",
      shown:
        'Séance photo de la famille Lefèvre-<wbr/>Dubois au parc de la Tête d&#x27;Or, automne 2026',
    },
    {
      what: 'a path, after its slashes and dots but the leading one',
      name: '/home/anne/Photos/2026.06 Mariage',
      shown: '/home/<wbr/>anne/<wbr/>Photos/<wbr/>2026.<wbr/>06 Mariage',
    },
    {
      what: 'backslashes',
      name: 'D:\\Photos\\Été',
      shown: 'D:\\<wbr/>Photos\\<wbr/>Été',
    },
    {
      what: 'a run of separators, once after its last',
      name: 'a__b...c-/d',
      shown: 'a__<wbr/>b...<wbr/>c-/<wbr/>d',
    },
    {
      what: 'nothing after a separator that ends a word or the name',
      name: 'draft_ final- v2.',
      shown: 'draft_ final- v2.',
    },
    {
      what: 'nothing in a name without separators',
      name: 'Porto',
      shown: 'Porto',
    },
    {
      what: 'markup characters as text',
      name: 'a<b>_c&d',
      shown: 'a&lt;b&gt;_<wbr/>c&amp;d',
    },
    {
      what: 'an isolated name, nothing before its close',
      name: isolate('IMG_0001.jpg_'),
      shown: '\u2068IMG_<wbr/>0001.<wbr/>jpg_\u2069',
    },
  ])('$what', ({ name, shown }) => {
    expect(markup(breakableName(name))).toBe(shown);
  });
});

describe('breakableValues', () => {
  test.each([
    {
      what: 'the French conflict prompt: the file name breaks, "voulez-vous" as it was',
      key: 'selections.conflictBody' as const,
      values: { fileName: 'IMG_0001.jpg' },
      shown:
        '«\u00a0\u2068IMG_<wbr/>0001.<wbr/>jpg\u2069\u00a0» existe déjà dans le dossier de destination. Que voulez-vous faire\u202f?',
    },
    {
      what: 'a name that opens an isolate it never closes ends where translate closes it',
      key: 'selections.conflictBody' as const,
      values: { fileName: 'a\u2066b_c' },
      shown:
        '«\u00a0\u2068a\u2066b_<wbr/>c\u2069\u2069\u00a0» existe déjà dans le dossier de destination. Que voulez-vous faire\u202f?',
    },
    {
      what: 'a name that closes an isolate it never opened ends where translate closes it',
      key: 'selections.conflictBody' as const,
      values: { fileName: 'a\u2069b_c' },
      shown:
        '«\u00a0\u2068\u2068a\u2069b_<wbr/>c\u2069\u00a0» existe déjà dans le dossier de destination. Que voulez-vous faire\u202f?',
    },
  ])('$what', ({ key, values, shown }) => {
    startIn('fr');
    const sentence = translate(key, values);
    expect(markup(breakableValues(sentence))).toBe(shown);
    expect(shown.replace(/<wbr\/>/g, '')).toBe(sentence);
  });
});

// The log boxes and the error lines draw a name as a sentence holds it: broken after its
// separators, the line's own words and signs as they are, and nothing added to what is copied.
describe('a name in a log line or an error line', () => {
  const name = 'Mariage_Chantilly_premier-regard.v2.jpg';
  const broken = 'Mariage_<wbr/>Chantilly_<wbr/>premier-<wbr/>regard.<wbr/>v2.<wbr/>jpg';
  const logLine = (line: string) =>
    markup(<LogBox lines={[line]} boxRef={{ current: null }} />).replace(
      /^<div class="log"><div>(.*)<\/div><\/div>$/,
      '$1',
    );
  const errorLine = (error: unknown) =>
    markup(<ErrorLine shown error={error} />).replace(/^<p class="error">(.*)<\/p>$/, '$1');
  test.each([
    {
      what: 'an uploaded photo of the publish log',
      language: 'en',
      drawn: () => logLine(translate('publish.logUploaded', { fileName: name })),
      shown: `✓ \u2068${broken}\u2069`,
    },
    {
      what: 'a retried photo, its counts and ellipsis as they were',
      language: 'fr',
      drawn: () =>
        logLine(translate('publish.logRetrying', { fileName: name, attempt: 2, attempts: 3 })),
      shown: `Nouvel essai pour \u2068${broken}\u2069 (2/3)…`,
    },
    {
      what: "an export's failed file, the file name and the error's own",
      language: 'es',
      drawn: () =>
        logLine(
          translate('selections.logFailed', {
            fileName: name,
            error: translate('errors.photoUploadFailed', { fileName: name, detail: 'HTTP 400' }),
          }),
        ),
      shown: `✗ \u2068${broken}\u2069 — \u2068No se pudo subir \u2068${broken}\u2069 (\u2068HTTP 400\u2069)\u2069`,
    },
    {
      what: 'the interrupted publish, in its error line',
      language: 'fr',
      drawn: () =>
        errorLine({ code: 'photoUploadFailed', fileName: name, detail: 'HTTP 400 Bad Request' }),
      shown: `Échec de l&#x27;envoi de \u2068${broken}\u2069 (\u2068HTTP 400 Bad Request\u2069)`,
    },
  ])('$what ($language)', ({ language, drawn, shown }) => {
    startIn(language);
    expect(drawn()).toBe(shown);
  });
});
