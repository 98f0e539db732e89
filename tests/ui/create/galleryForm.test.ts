import { describe, expect, test } from 'vitest';
import {
  initialGalleryForm,
  publishArguments,
  type PublishSource,
} from '../../../ui/src/create/galleryForm';

const source: PublishSource = {
  publicBaseUrl: 'https://view.example.test',
  sourceFolder: '/home/ana/wedding',
  extensions: ['jpg', 'jpeg'],
  preset: {
    content: { kind: 'text', text: '© Ana' },
    position: 'auto',
    opacity: 0.7,
    scale: 0.2,
    margin: 0.03,
    maxDimension: 1600,
  },
  apiKey: 'key-1',
};

describe('publishArguments', () => {
  test('a form left as it starts, with a name, gives the whole argument object in order', () => {
    const args = publishArguments({ ...initialGalleryForm, name: 'Alice & Bob' }, source);
    expect(Object.keys(args)).toEqual([
      'publicBaseUrl',
      'name',
      'subtitle',
      'date',
      'clientReference',
      'targetSelectionCount',
      'style',
      'allowTextAnnotations',
      'allowAudioAnnotations',
      'allowDrawingAnnotations',
      'sourceFolder',
      'extensions',
      'preset',
      'apiKey',
    ]);
    expect(args).toEqual({
      publicBaseUrl: 'https://view.example.test',
      name: 'Alice & Bob',
      subtitle: null,
      date: null,
      clientReference: null,
      targetSelectionCount: null,
      style: 'aurore',
      allowTextAnnotations: false,
      allowAudioAnnotations: false,
      allowDrawingAnnotations: false,
      sourceFolder: '/home/ana/wedding',
      extensions: ['jpg', 'jpeg'],
      preset: source.preset,
      apiKey: 'key-1',
    });
  });

  test.each([
    { field: 'name', typed: '  Alice & Bob ', sent: '  Alice & Bob ' },
    { field: 'subtitle', typed: '  Wedding · Venue ', sent: 'Wedding · Venue' },
    { field: 'subtitle', typed: ' \t ', sent: null },
    { field: 'clientReference', typed: ' REF-1 ', sent: 'REF-1' },
    { field: 'clientReference', typed: '   ', sent: null },
    { field: 'date', typed: '2026-06-20', sent: '2026-06-20' },
    { field: 'date', typed: '', sent: null },
    { field: 'targetSelectionCount', typed: '12', sent: 12 },
    { field: 'targetSelectionCount', typed: '0', sent: 0 },
    { field: 'targetSelectionCount', typed: '2.5', sent: 2.5 },
    { field: 'targetSelectionCount', typed: '-3', sent: -3 },
    { field: 'targetSelectionCount', typed: '  ', sent: null },
    { field: 'style', typed: 'bleu-nuit', sent: 'bleu-nuit' },
  ] as const)('$field typed as "$typed" is sent as $sent', ({ field, typed, sent }) => {
    const args = publishArguments({ ...initialGalleryForm, name: 'G', [field]: typed }, source);
    expect(args[field]).toBe(sent);
  });

  test('the three annotation choices go in the order text, audio, drawing', () => {
    const args = publishArguments(
      {
        ...initialGalleryForm,
        allowTextAnnotations: true,
        allowAudioAnnotations: false,
        allowDrawingAnnotations: true,
      },
      source,
    );
    expect([
      args.allowTextAnnotations,
      args.allowAudioAnnotations,
      args.allowDrawingAnnotations,
    ]).toEqual([true, false, true]);
  });
});
