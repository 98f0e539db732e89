import { describe, expect, test } from 'vitest';
import { en } from '../../../ui/src/i18n/en';
import { es } from '../../../ui/src/i18n/es';
import { texts, translated } from '../support/catalogueTexts';

const english = texts(en);

// What the user meets under several keys must carry one name in each language, the name the
// control that chose it carries (the export folder's button, the Skip button).
test.each([
  {
    thing: 'the export folder',
    keys: [
      'selections.pickOutput',
      'errors.outputDirUnavailable',
      'errors.exportOutputSameAsSource',
    ],
    fr: "dossier d'export",
    es: 'carpeta de exportación',
    pt: 'pasta de exportação',
  },
  {
    // The export writes into the export folder and the annotation download into the originals
    // folder; both report a file already there.
    thing: 'the folder a run writes into',
    keys: ['selections.conflictBody', 'errors.destinationFileExists'],
    fr: 'dossier de destination',
    es: 'carpeta de destino',
    pt: 'pasta de destino',
  },
  {
    thing: 'audio annotations',
    keys: ['publish.allowAudioAnnotations', 'selections.includeAnnotations'],
    fr: 'commentaires audio',
    es: 'comentarios de audio',
    pt: 'comentários de áudio',
  },
  {
    thing: 'a skipped file',
    keys: [
      'selections.conflictSkip',
      'selections.logSkipped',
      'selections.logFinished',
      'selections.downloadLogFinished',
    ],
    fr: 'ignor',
    es: 'omit',
    pt: 'ignor',
  },
  {
    thing: 'the notification address',
    keys: [
      'settings.notificationEmail',
      'settings.notificationEmailSaved',
      'settings.notificationEmailHint',
      'errors.notificationEmailUpdateFailed',
      'errors.invalidNotificationEmail',
    ],
    fr: 'adresse',
  },
  {
    thing: 'the notification language',
    keys: ['settings.language', 'errors.languageUpdateFailed'],
    fr: 'langue des courriels de notification',
    es: 'idioma de las notificaciones',
    pt: 'idioma das notificações',
  },
  {
    thing: 'faces',
    keys: ['watermark.autoPositionHint', 'watermark.randomPositionHint', 'licenses.intro'],
    fr: 'visages',
    es: 'rostros',
    pt: 'rostos',
  },
  {
    thing: 'reverse engineering, which the licence forbids',
    keys: ['licenses.appLicenseText'],
    fr: 'ingénierie inverse',
    es: 'ingeniería inversa',
    pt: 'engenharia reversa',
  },
])('$thing has one name', ({ keys, ...names }) => {
  for (const [language, catalogue] of Object.entries(translated)) {
    const name = names[language as keyof typeof translated];
    if (name === undefined) continue;
    const own = texts(catalogue);
    for (const key of keys) {
      expect({ language, key, text: own.get(key) }).toEqual({
        language,
        key,
        text: expect.stringMatching(new RegExp(name, 'i')) as unknown,
      });
    }
  }
});

// A busy label replaces its button's text while the action runs; one word keeps the button
// from growing, in a gallery row of fixed height that clips what wraps.
describe.each(Object.entries(translated))('%s', (_language, catalogue) => {
  test('a busy label is one word and the ellipsis, as in English', () => {
    const own = texts(catalogue);
    const busy = [...english].filter(([, text]) => /^\p{L}+…$/u.test(text)).map(([key]) => key);
    expect(busy.length).toBeGreaterThan(0);
    for (const key of busy)
      expect({ key, text: own.get(key) }).toEqual({
        key,
        text: expect.stringMatching(/^\p{L}+…$/u) as unknown,
      });
  });
});

// The catalogue is peninsular Spanish, which tells what has just happened in the pretérito
// perfecto ("se ha interrumpido"); the indefinido ("se interrumpió") reads Latin American.
// "No se pudo…" is usual in both and stays.
test('Spanish tells what has just happened in the pretérito perfecto', () => {
  const indefinido = /(?<!\p{L})(?!pud)\p{L}+(?:ó|aron|ieron)(?!\p{L})/u;
  for (const [key, text] of texts(es))
    expect({ key, text }).toEqual({ key, text: expect.not.stringMatching(indefinido) as unknown });
});

// Texts that said something other than the English, as a native speaker approved them.
test.each([
  { language: 'fr', key: 'positions.auto', text: 'Automatique' },
  {
    language: 'fr',
    key: 'errors.invalidTargetSelectionCount',
    text: 'Le nombre de photos à sélectionner doit être un nombre entier compris entre 1 et 100\u202f000.',
  },
  // Spanish parts a number from "%" and from a unit, and groups a number of five digits.
  { language: 'es', key: 'watermark.opacity', text: 'Opacidad: {{value}}\u00a0%' },
  {
    language: 'es',
    key: 'size.maxDimension',
    text: 'Resolución máx.: {{value}}\u00a0px (lado mayor)',
  },
  {
    language: 'es',
    key: 'errors.invalidTargetSelectionCount',
    text: 'El número de fotos a seleccionar debe ser un entero positivo (100\u00a0000 como máximo).',
  },
  { language: 'es', key: 'errors.invalidLanguage', text: 'Este idioma no está disponible.' },
  { language: 'es', key: 'errors.invalidStyle', text: 'Este estilo no está disponible.' },
  { language: 'pt', key: 'styles.poudre', text: 'Pó de arroz' },
  {
    language: 'pt',
    key: 'size.maxDimension',
    text: 'Resolução máx.: {{value}}\u00a0px (lado maior)',
  },
  {
    language: 'pt',
    key: 'selections.downloadAnnotations',
    text: 'Baixar as anotações para a pasta de origem',
  },
  { language: 'pt', key: 'errors.invalidLanguage', text: 'Este idioma não está disponível.' },
  { language: 'pt', key: 'errors.invalidStyle', text: 'Este estilo não está disponível.' },
])('$language $key', ({ language, key, text }) => {
  expect(texts(translated[language as keyof typeof translated]).get(key)).toBe(text);
});
