import { afterAll, describe, expect, test } from 'vitest';
import { translate, type TranslationKey } from '../../../ui/src/i18n';
import { en } from '../../../ui/src/i18n/en';
import { placeholders, startIn, texts } from '../support/catalogueTexts';
import { isolated } from '../support/isolated';

// Placeholders that hold no count: names, addresses, paths, messages, and `value`, a
// percentage or a pixel size written with its unit symbol, which agrees with nothing. Every
// other placeholder counts something, so a text that gains one must gain a row below.
const notCounts = new Set([
  'email',
  'version',
  'commit',
  'year',
  'value',
  'name',
  'fileName',
  'reference',
  'error',
  'path',
  'detail',
]);
const named = { name: 'Été', fileName: 'a.jpg' };

// Each text with every count at 0, at 1 and at 2, the counts at which agreement breaks.
// The French and Portuguese take the singular for 0 and Spanish the plural, and a count that
// would have to agree with a noun stands after its label instead.
const approved: Record<'fr' | 'es' | 'pt', Record<string, readonly [string, string, string]>> = {
  fr: {
    'folders.imagesDetected': ['0 image détectée', '1 image détectée', '2 images détectées'],
    'common.progressCount': ['0/0', '1/1', '2/2'],
    'publish.logRetrying': [
      `Nouvel essai pour ${isolated('a.jpg')} (0/0)…`,
      `Nouvel essai pour ${isolated('a.jpg')} (1/1)…`,
      `Nouvel essai pour ${isolated('a.jpg')} (2/2)…`,
    ],
    'publish.interruptedBody': [
      `La galerie «\u00a0${isolated('Été')}\u00a0» a été créée, mais l'envoi s'est interrompu en cours de route (photos envoyées\u00a0: 0 sur 0).`,
      `La galerie «\u00a0${isolated('Été')}\u00a0» a été créée, mais l'envoi s'est interrompu en cours de route (photos envoyées\u00a0: 1 sur 1).`,
      `La galerie «\u00a0${isolated('Été')}\u00a0» a été créée, mais l'envoi s'est interrompu en cours de route (photos envoyées\u00a0: 2 sur 2).`,
    ],
    'galleries.counts': ['Choix\u00a0: 0/0', 'Choix\u00a0: 1/1', 'Choix\u00a0: 2/2'],
    'galleries.targetLabel': ['Objectif\u00a0: 0', 'Objectif\u00a0: 1', 'Objectif\u00a0: 2'],
    'galleries.annotationsCount': ['0 annotée', '1 annotée', '2 annotées'],
    'selections.conflictProgress': ['Fichier 0 sur 0', 'Fichier 1 sur 1', 'Fichier 2 sur 2'],
    'selections.logFinished': [
      'Terminé. Photos exportées\u00a0: 0 (hors fichiers annexes)\u202f; en échec\u00a0: 0\u202f; ignorées\u00a0: 0.',
      'Terminé. Photos exportées\u00a0: 1 (hors fichiers annexes)\u202f; en échec\u00a0: 1\u202f; ignorées\u00a0: 1.',
      'Terminé. Photos exportées\u00a0: 2 (hors fichiers annexes)\u202f; en échec\u00a0: 2\u202f; ignorées\u00a0: 2.',
    ],
    'selections.downloadLogFinished': [
      "Terminé. Fichiers d'annotation téléchargés\u00a0: 0\u202f; en échec\u00a0: 0\u202f; ignorés\u00a0: 0.",
      "Terminé. Fichiers d'annotation téléchargés\u00a0: 1\u202f; en échec\u00a0: 1\u202f; ignorés\u00a0: 1.",
      "Terminé. Fichiers d'annotation téléchargés\u00a0: 2\u202f; en échec\u00a0: 2\u202f; ignorés\u00a0: 2.",
    ],
  },
  es: {
    'folders.imagesDetected': [
      '0 imágenes detectadas',
      '1 imagen detectada',
      '2 imágenes detectadas',
    ],
    'common.progressCount': ['0/0', '1/1', '2/2'],
    'publish.logRetrying': [
      `Reintentando la subida de ${isolated('a.jpg')} (0/0)…`,
      `Reintentando la subida de ${isolated('a.jpg')} (1/1)…`,
      `Reintentando la subida de ${isolated('a.jpg')} (2/2)…`,
    ],
    'publish.interruptedBody': [
      `La galería «${isolated('Été')}» se ha creado, pero la subida se ha detenido antes de terminar (fotos subidas: 0 de 0).`,
      `La galería «${isolated('Été')}» se ha creado, pero la subida se ha detenido antes de terminar (fotos subidas: 1 de 1).`,
      `La galería «${isolated('Été')}» se ha creado, pero la subida se ha detenido antes de terminar (fotos subidas: 2 de 2).`,
    ],
    'galleries.counts': ['Selección: 0/0', 'Selección: 1/1', 'Selección: 2/2'],
    'galleries.targetLabel': ['Objetivo: 0', 'Objetivo: 1', 'Objetivo: 2'],
    'galleries.annotationsCount': ['0 anotadas', '1 anotada', '2 anotadas'],
    'selections.conflictProgress': ['Archivo 0 de 0', 'Archivo 1 de 1', 'Archivo 2 de 2'],
    'selections.logFinished': [
      'Listo. Fotos exportadas: 0 (sin contar los archivos complementarios); con error: 0; omitidas: 0.',
      'Listo. Fotos exportadas: 1 (sin contar los archivos complementarios); con error: 1; omitidas: 1.',
      'Listo. Fotos exportadas: 2 (sin contar los archivos complementarios); con error: 2; omitidas: 2.',
    ],
    'selections.downloadLogFinished': [
      'Listo. Archivos de anotación descargados: 0; con error: 0; omitidos: 0.',
      'Listo. Archivos de anotación descargados: 1; con error: 1; omitidos: 1.',
      'Listo. Archivos de anotación descargados: 2; con error: 2; omitidos: 2.',
    ],
  },
  pt: {
    'folders.imagesDetected': ['0 imagem detectada', '1 imagem detectada', '2 imagens detectadas'],
    'common.progressCount': ['0/0', '1/1', '2/2'],
    'publish.logRetrying': [
      `Tentando enviar ${isolated('a.jpg')} novamente (0/0)…`,
      `Tentando enviar ${isolated('a.jpg')} novamente (1/1)…`,
      `Tentando enviar ${isolated('a.jpg')} novamente (2/2)…`,
    ],
    'publish.interruptedBody': [
      `A galeria “${isolated('Été')}” foi criada, mas o envio parou no meio do caminho (fotos enviadas: 0 de 0).`,
      `A galeria “${isolated('Été')}” foi criada, mas o envio parou no meio do caminho (fotos enviadas: 1 de 1).`,
      `A galeria “${isolated('Été')}” foi criada, mas o envio parou no meio do caminho (fotos enviadas: 2 de 2).`,
    ],
    'galleries.counts': ['Seleção: 0/0', 'Seleção: 1/1', 'Seleção: 2/2'],
    'galleries.targetLabel': ['Meta: 0', 'Meta: 1', 'Meta: 2'],
    'galleries.annotationsCount': ['0 anotada', '1 anotada', '2 anotadas'],
    'selections.conflictProgress': ['Arquivo 0 de 0', 'Arquivo 1 de 1', 'Arquivo 2 de 2'],
    'selections.logFinished': [
      'Concluído. Fotos exportadas: 0 (sem contar os arquivos complementares); com falha: 0; ignoradas: 0.',
      'Concluído. Fotos exportadas: 1 (sem contar os arquivos complementares); com falha: 1; ignoradas: 1.',
      'Concluído. Fotos exportadas: 2 (sem contar os arquivos complementares); com falha: 2; ignoradas: 2.',
    ],
    'selections.downloadLogFinished': [
      'Concluído. Arquivos de anotação baixados: 0; com falha: 0; ignorados: 0.',
      'Concluído. Arquivos de anotação baixados: 1; com falha: 1; ignorados: 1.',
      'Concluído. Arquivos de anotação baixados: 2; com falha: 2; ignorados: 2.',
    ],
  },
};

// The keys a view asks for (a plural pair under its base key), each with its count placeholders.
const countKeys = new Map<string, string[]>();
for (const [key, text] of texts(en)) {
  const counts = placeholders(text).filter((name) => !notCounts.has(name));
  if (counts.length > 0) countKeys.set(key.replace(/_(one|other)$/, ''), counts);
}

afterAll(() => localStorage.clear());

describe.each(Object.entries(approved))('%s', (language, rows) => {
  test('has a row for every text that carries a count', () => {
    expect(Object.keys(rows)).toEqual([...countKeys.keys()]);
  });

  test.each(Object.entries(rows))('%s at 0, 1 and 2', (key, expected) => {
    startIn(language);
    const at = (n: number) =>
      translate(key as TranslationKey, {
        ...named,
        ...Object.fromEntries(countKeys.get(key)!.map((name) => [name, n])),
      });
    expect([at(0), at(1), at(2)]).toEqual(expected);
  });
});
