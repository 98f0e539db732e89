import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import type { GallerySummary, SelectedPhoto } from '../../../ui/src/manage/types';
import { deferred, installShellStub, Refusal, type ShellStub } from '../support/shellStub';
import { gallery, photo } from './fixtures';
import { emitAnnotation, emitExport, renderManage, settle } from './harness';
import { isolated } from '../support/isolated';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('store_api_key', () => null);
});
afterEach(() => shell.uninstall());

const annotated = [
  photo('IMG_1.jpg', { text: 'warmer' }),
  photo('IMG_2.jpg', { hasAudio: true, audioExtension: 'm4a' }),
];
const card = () =>
  within(screen.getByRole('heading', { name: 'Selections and annotations' }).parentElement!);
const downloadButton = () =>
  card().queryByRole('button', {
    name: /^(Download annotations to source folder|Downloading…|Checking…)$/,
  });
const state = () => {
  const b = downloadButton();
  return b && [b.textContent, (b as HTMLButtonElement).disabled];
};
const logLines = () =>
  [...(document.querySelector('.card .log')?.children ?? [])].map((line) => line.textContent);

async function open(
  options: {
    summary?: Partial<GallerySummary>;
    folder?: string | null;
    annotatedAnswer?: () => unknown;
    selected?: SelectedPhoto[];
  } = {},
) {
  const {
    summary = { annotatedCount: 2 },
    folder = '/photos/lisbon',
    annotatedAnswer = () => annotated,
    selected = [],
  } = options;
  if (folder) localStorage.setItem('varaza:gallery-source-folders', JSON.stringify({ g1: folder }));
  shell.on('list_galleries', () => [
    gallery('g1', { name: 'Lisbon', ...summary }),
    gallery('g2', { name: 'Porto', annotatedCount: 1 }),
  ]);
  shell.on('fetch_selections', () => selected);
  shell.on('fetch_annotated_photos', annotatedAnswer);
  const view = renderManage();
  await settle();
  await userEvent.click(
    screen.getByRole('button', { name: `View selections: ${isolated('Lisbon')}` }),
  );
  await settle();
  return view;
}

/** Lisbon open, and its download started after a pre-check that finds `conflicts`. */
async function startDownload(answer: () => unknown, conflicts: string[] = []) {
  await open();
  shell.on('precheck_annotation_conflicts', () => conflicts);
  shell.on('download_annotations', answer);
  await userEvent.click(downloadButton()!);
  await settle();
}

describe('the button', () => {
  test.each<[string, Parameters<typeof open>[0], [string, boolean] | null]>([
    ['annotations counted and fetched', {}, ['Download annotations to source folder', false]],
    ['no annotation counted in the list', { summary: { annotatedCount: 0 } }, null],
    [
      'annotated photos answered empty',
      { annotatedAnswer: () => [] },
      ['Download annotations to source folder', true],
    ],
    [
      'their fetch failed',
      {
        annotatedAnswer: () => {
          throw new Refusal({ code: 'annotationsFetchFailed', detail: 'HTTP 500' });
        },
      },
      ['Download annotations to source folder', true],
    ],
    [
      'their fetch not answered yet',
      { annotatedAnswer: () => new Promise(() => {}) },
      ['Checking…', true],
    ],
    ['no originals folder', { folder: null }, ['Download annotations to source folder', true]],
  ])('%s', async (_, options, expected) => {
    await open(options);
    expect(state()).toEqual(expected);
  });

  test('the fetch error stands above the button', async () => {
    await open({
      annotatedAnswer: () => {
        throw new Refusal({ code: 'annotationsFetchFailed', detail: 'HTTP 500' });
      },
    });
    const error = card().getByText(`Could not fetch a client annotation (${isolated('HTTP 500')})`);
    expect(
      error.compareDocumentPosition(downloadButton()!) & Node.DOCUMENT_POSITION_FOLLOWING,
    ).toBeTruthy();
  });

  test('a gallery missing from a refreshed list loses its button', async () => {
    await open();
    shell.on('list_galleries', () => [gallery('g2', { name: 'Porto', annotatedCount: 1 })]);
    await userEvent.click(screen.getByRole('button', { name: 'Refresh list' }));
    await settle();
    expect(state()).toBeNull();
    expect(card().getByRole('link').textContent).toBe(`${isolated('Lisbon')} ↗`);
  });
});

describe('downloading', () => {
  test.each<
    [string, string[], string[], { overwriteFileNames: string[]; skipFileNames: string[] }]
  >([
    ['no conflict: at once', [], [], { overwriteFileNames: [], skipFileNames: [] }],
    [
      'Skip then Overwrite',
      ['IMG_1.comment.txt', 'IMG_2.annotation-audio.m4a'],
      ['Skip', 'Overwrite'],
      { overwriteFileNames: ['IMG_2.annotation-audio.m4a'], skipFileNames: ['IMG_1.comment.txt'] },
    ],
  ])('%s', async (_, conflicts, answers, lists) => {
    const run = deferred();
    await startDownload(() => run.promise, conflicts);
    for (const answer of answers)
      await userEvent.click(screen.getByRole('button', { name: answer }));
    await settle();
    expect(shell.callsOf('precheck_annotation_conflicts').map((c) => c.args)).toEqual([
      { sourceFolder: '/photos/lisbon', selections: annotated },
    ]);
    const call = shell.callsOf('download_annotations')[0]!.args;
    expect(call).toEqual({
      serverUrl: expect.any(String) as unknown,
      galleryId: 'g1',
      apiKey: 'key-1',
      sourceFolder: '/photos/lisbon',
      selections: annotated,
      ...lists,
    });
    expect(state()).toEqual(['Downloading…', true]);
    expect(card().getByText('0/2')).toBeTruthy();
  });

  test('every status: the bar, the lines, the closing line', async () => {
    const run = deferred();
    await startDownload(() => run.promise);
    const records: [object, string][] = [
      [{ status: 'started', total: 4 }, '0/4'],
      [
        {
          status: 'fileFailed',
          fileName: 'IMG_2.jpg',
          index: 1,
          total: 4,
          error: { code: 'annotationsFetchFailed', detail: 'HTTP 404' },
        },
        '1/4',
      ],
      [{ status: 'fileDone', fileName: 'IMG_1.comment.txt', index: 2, total: 4 }, '2/4'],
      [{ status: 'sidecarDone', fileName: 'not on this route' }, '2/4'],
      [
        { status: 'fileSkipped', fileName: 'IMG_1.annotation-drawing.png', index: 3, total: 4 },
        '3/4',
      ],
      [{ status: 'fileDone', fileName: 'IMG_3.comment.txt', index: 4, total: 4 }, '4/4'],
      [{ status: 'finished', succeeded: 2, failed: 1, skipped: 1 }, '4/4'],
    ];
    const wrong = [];
    for (const [record, bar] of records) {
      emitAnnotation(shell, record);
      const seen = card().getByText(/^\d+\/\d+$/).textContent;
      if (seen !== bar) wrong.push([record, seen]);
    }
    expect(wrong).toEqual([]);
    run.resolve(null);
    await settle();
    expect(state()).toEqual(['Download annotations to source folder', false]);
    expect(logLines()).toEqual([
      `✗ ${isolated('IMG_2.jpg')} — ${isolated(`Could not fetch a client annotation (${isolated('HTTP 404')})`)}`,
      `✓ ${isolated('IMG_1.comment.txt')}`,
      `○ ${isolated('IMG_1.annotation-drawing.png')} — skipped (kept the existing file)`,
      `✓ ${isolated('IMG_3.comment.txt')}`,
      'Done: 2 annotation files downloaded, 1 failed, 1 skipped.',
    ]);
  });

  test('Cancel: no command, the earlier run still on view', async () => {
    await startDownload(() => null);
    emitAnnotation(shell, {
      status: 'fileDone',
      fileName: 'IMG_1.comment.txt',
      index: 1,
      total: 2,
    });
    emitAnnotation(shell, { status: 'finished', succeeded: 1, failed: 0, skipped: 0 });
    shell.on('precheck_annotation_conflicts', () => ['IMG_1.comment.txt']);
    await userEvent.click(downloadButton()!);
    await settle();
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await settle();
    expect(shell.callsOf('download_annotations')).toHaveLength(1);
    expect(state()).toEqual(['Download annotations to source folder', false]);
    expect(logLines()).toEqual([
      `✓ ${isolated('IMG_1.comment.txt')}`,
      'Done: 1 annotation files downloaded, 0 failed, 0 skipped.',
    ]);
  });

  test.each([
    [
      'the pre-check',
      'precheck_annotation_conflicts',
      { code: 'notADirectory', path: '/photos/lisbon' },
      `${isolated('/photos/lisbon')} is not a valid folder`,
    ],
    [
      'the download',
      'download_annotations',
      'invalid args `selections`',
      `Unexpected error: ${isolated('invalid args `selections`')}`,
    ],
  ])('a failure of %s shows under the earlier numbers', async (_, command, error, message) => {
    await startDownload(() => null);
    emitAnnotation(shell, { status: 'started', total: 3 });
    emitAnnotation(shell, { status: 'fileDone', fileName: 'a', index: 3, total: 3 });
    emitAnnotation(shell, { status: 'finished', succeeded: 3, failed: 0, skipped: 0 });
    shell.on(command, () => {
      throw new Refusal(error);
    });
    await userEvent.click(downloadButton()!);
    await settle();
    expect(card().getByText(message).className).toBe('error');
    expect(card().getByText(command === 'download_annotations' ? '0/2' : '3/3')).toBeTruthy();
    expect(state()).toEqual(['Download annotations to source folder', false]);
  });

  test('opening another gallery while a download writes: disabled until it answers, its records kept out', async () => {
    const run = deferred();
    await startDownload(() => run.promise);
    emitAnnotation(shell, {
      status: 'fileDone',
      fileName: 'IMG_1.comment.txt',
      index: 1,
      total: 2,
    });
    localStorage.setItem('varaza:gallery-source-folders', JSON.stringify({ g2: '/photos/porto' }));
    await userEvent.click(
      screen.getByRole('button', { name: `View selections: ${isolated('Porto')}` }),
    );
    await settle();
    expect(logLines()).toEqual([]);
    expect(state()).toEqual(['Downloading…', true]);
    emitAnnotation(shell, { status: 'finished', succeeded: 2, failed: 0, skipped: 0 });
    expect(logLines()).toEqual([]);
    expect(card().queryByText(/^\d+\/\d+$/)).toBeNull();
    run.resolve(null);
    await settle();
    expect(state()).toEqual(['Download annotations to source folder', false]);
  });
});

describe('an export and a download at once', () => {
  test('both prompts asked in turn, each run given only its own answers; their lines interleave', async () => {
    await open({ selected: [photo('IMG_1.jpg')] });
    shell.on('plugin:dialog|open', () => '/exports');
    await userEvent.click(card().getByRole('button', { name: 'Choose export folder' }));
    await settle();
    const exportCheck = deferred<string[]>();
    const downloadCheck = deferred<string[]>();
    shell.on('precheck_export_conflicts', () => exportCheck.promise);
    shell.on('precheck_annotation_conflicts', () => downloadCheck.promise);
    shell.on('export_selected', () => new Promise(() => {}));
    shell.on('download_annotations', () => new Promise(() => {}));
    await userEvent.click(card().getByRole('button', { name: 'Export selected originals' }));
    await userEvent.click(downloadButton()!);
    exportCheck.resolve(['IMG_1.jpg']);
    downloadCheck.resolve(['IMG_1.comment.txt', 'IMG_2.annotation-audio.m4a']);
    await settle();
    expect(screen.getAllByText('File already exists')).toHaveLength(1);
    expect(screen.getByText('File 1 of 1')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Overwrite' }));
    await settle();
    expect(screen.getByText('File 1 of 2')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Skip' }));
    await userEvent.click(screen.getByRole('button', { name: 'Overwrite' }));
    await settle();
    expect(screen.queryByText('File already exists')).toBeNull();
    const exportArgs = shell.callsOf('export_selected')[0]!.args;
    const downloadArgs = shell.callsOf('download_annotations')[0]!.args;
    expect([exportArgs.overwriteFileNames, exportArgs.skipFileNames]).toEqual([['IMG_1.jpg'], []]);
    expect([downloadArgs.overwriteFileNames, downloadArgs.skipFileNames]).toEqual([
      ['IMG_2.annotation-audio.m4a'],
      ['IMG_1.comment.txt'],
    ]);
    emitExport(shell, { status: 'fileDone', fileName: 'IMG_1.jpg', index: 1, total: 1 });
    emitAnnotation(shell, {
      status: 'fileDone',
      fileName: 'IMG_1.comment.txt',
      index: 1,
      total: 3,
    });
    expect(logLines()).toEqual([
      `✓ ${isolated('IMG_1.jpg')}`,
      `✓ ${isolated('IMG_1.comment.txt')}`,
    ]);
  });
});
