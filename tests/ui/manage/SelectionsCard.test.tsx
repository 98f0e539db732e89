import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import type { GallerySummary, SelectedPhoto } from '../../../ui/src/manage/types';
import { deferred, installShellStub, Refusal, type ShellStub } from '../support/shellStub';
import { gallery, photo } from './fixtures';
import { emitExport, renderManage, settle } from './harness';
import { isolated } from '../support/isolated';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('store_api_key', () => null);
});
afterEach(() => shell.uninstall());

const lisbon = gallery('g1', {
  name: 'Lisbon',
  accessToken: 'tok/1',
  selectedCount: 2,
  lockedAt: null,
});
const porto = gallery('g2', { name: 'Porto' });

function serveList(list: GallerySummary[]) {
  shell.on('list_galleries', () => list);
}
function serveLists(
  selected: Record<string, SelectedPhoto[]>,
  annotated: Record<string, SelectedPhoto[]> = {},
) {
  shell.on('fetch_selections', (args) => selected[String(args.galleryId)] ?? []);
  shell.on('fetch_annotated_photos', (args) => annotated[String(args.galleryId)] ?? []);
}

async function openRow(name: string) {
  await userEvent.click(screen.getByRole('button', { name: `View selections: ${isolated(name)}` }));
  await settle();
}

const button = (name: string | RegExp) => screen.getByRole('button', { name });
const card = () =>
  within(screen.getByRole('heading', { name: 'Selections and annotations' }).parentElement!);
const logLines = () =>
  [...(document.querySelector('.card .log')?.children ?? [])].map((line) => line.textContent);
const progressText = (scope = card()) =>
  scope.queryAllByText(/^\d+\/\d+$/).map((node) => node.textContent);

/** Lisbon open with two selected photos, its originals folder remembered and an export folder chosen. */
async function readyToExport(selected = [photo('IMG_1.jpg'), photo('IMG_2.jpg')]) {
  localStorage.setItem('varaza:gallery-source-folders', JSON.stringify({ g1: '/photos/lisbon' }));
  serveList([lisbon, porto]);
  serveLists({ g1: selected });
  const view = renderManage();
  await settle();
  await openRow('Lisbon');
  shell.on('plugin:dialog|open', () => '/exports/lisbon');
  await userEvent.click(button('Choose export folder'));
  await settle();
  return view;
}

describe('opening a gallery', () => {
  test('the link, the remembered originals folder, and the export settings once selections arrive', async () => {
    localStorage.setItem('varaza:gallery-source-folders', JSON.stringify({ g1: '/photos/lisbon' }));
    serveList([lisbon]);
    const selections = deferred<SelectedPhoto[]>();
    shell.on('fetch_selections', () => selections.promise);
    shell.on('fetch_annotated_photos', () => []);
    shell.on('plugin:opener|open_url', () => null);
    renderManage();
    await settle();
    await openRow('Lisbon');
    const link = card().getByRole('link', { name: `${isolated('Lisbon')} ↗` });
    expect(link.getAttribute('href')).toMatch(/\/g\/tok\/1$/);
    expect(card().getByText('/photos/lisbon').className).toBe('path');
    expect(card().queryByRole('button', { name: 'Choose export folder' })).toBeNull();
    selections.resolve([photo('IMG_1.jpg')]);
    await settle();
    expect(card().getByRole('button', { name: 'Export selected originals' })).toHaveProperty(
      'disabled',
      true,
    );
    await userEvent.click(link);
    expect(shell.callsOf('plugin:opener|open_url').map((c) => c.args.url)).toEqual([
      link.getAttribute('href'),
    ]);
    expect(shell.callsOf('fetch_selections')[0]!.args).toEqual({
      serverUrl: expect.any(String) as unknown,
      galleryId: 'g1',
      apiKey: 'key-1',
    });
  });

  test.each([
    [
      'an answer',
      'fetch_selections',
      (d: ReturnType<typeof deferred>) => d.resolve([photo('a.jpg')]),
    ],
    [
      'a failure',
      'fetch_selections',
      (d: ReturnType<typeof deferred>) => d.reject({ code: 'selectionsFetchFailed', detail: 'x' }),
    ],
    [
      'an annotated answer',
      'fetch_annotated_photos',
      (d: ReturnType<typeof deferred>) => d.resolve([photo('a.jpg', { text: 'x' })]),
    ],
    [
      'an annotated failure',
      'fetch_annotated_photos',
      (d: ReturnType<typeof deferred>) => d.reject({ code: 'annotationsFetchFailed', detail: 'x' }),
    ],
  ])('%s for a gallery no longer active changes nothing', async (_, command, end) => {
    serveList([{ ...lisbon, annotatedCount: 1 }, porto]);
    serveLists({});
    const late = deferred();
    shell.on(command, () => late.promise);
    renderManage();
    await settle();
    await openRow('Lisbon');
    serveLists({});
    await openRow('Porto');
    end(late);
    await settle();
    expect(card().getByRole('link').textContent).toBe(`${isolated('Porto')} ↗`);
    expect(document.querySelector('.card .error')).toBeNull();
    expect(
      card().getByText("The client hasn't selected or commented on anything yet."),
    ).toBeTruthy();
  });

  test.each<[string, number, SelectedPhoto[], string | null]>([
    [
      'nothing selected, nothing annotated',
      0,
      [],
      "The client hasn't selected or commented on anything yet.",
    ],
    [
      'nothing selected, annotations counted',
      2,
      [photo('a.jpg', { text: 'x' })],
      'Download annotations to source folder',
    ],
  ])('%s', async (_, annotatedCount, annotated, shown) => {
    serveList([{ ...lisbon, annotatedCount }]);
    serveLists({ g1: [] }, { g1: annotated });
    renderManage();
    await settle();
    await openRow('Lisbon');
    expect(card().getByText(shown!)).toBeTruthy();
    expect(
      card().queryByText(
        annotatedCount
          ? "The client hasn't selected or commented on anything yet."
          : 'Download annotations to source folder',
      ),
    ).toBeNull();
  });

  test('choosing the originals folder stores it for that gallery only; a cancelled dialog changes nothing', async () => {
    localStorage.setItem('varaza:gallery-source-folders', JSON.stringify({ g2: '/photos/porto' }));
    serveList([lisbon, porto]);
    serveLists({});
    renderManage();
    await settle();
    await openRow('Lisbon');
    shell.on('plugin:dialog|open', () => null);
    await userEvent.click(button('Choose source folder'));
    await settle();
    expect(card().getByText('No folder chosen')).toBeTruthy();
    shell.on('plugin:dialog|open', () => '/photos/lisbon');
    await userEvent.click(button('Choose source folder'));
    await settle();
    expect(card().getByText('/photos/lisbon')).toBeTruthy();
    expect(JSON.parse(localStorage.getItem('varaza:gallery-source-folders')!)).toEqual({
      g2: '/photos/porto',
      g1: '/photos/lisbon',
    });
    await userEvent.click(button('Choose source folder'));
    expect(shell.callsOf('plugin:dialog|open').map((c) => c.args.options)).toEqual([
      { directory: true, multiple: false },
      { directory: true, multiple: false },
      { directory: true, multiple: false, defaultPath: '/photos/lisbon' },
    ]);
  });

  test('the export folder: opened at the last one, remembered, and lost when the gallery is opened again', async () => {
    localStorage.setItem('varaza:last-selection-output-dir', '/exports');
    await readyToExport();
    expect(shell.callsOf('plugin:dialog|open').at(-1)!.args.options).toEqual({
      directory: true,
      multiple: false,
      defaultPath: '/exports',
    });
    expect(localStorage.getItem('varaza:last-selection-output-dir')).toBe('/exports/lisbon');
    expect(card().getByRole('button', { name: 'Export selected originals' })).toHaveProperty(
      'disabled',
      false,
    );
    await openRow('Lisbon');
    expect(card().getAllByText('No folder chosen')).toHaveLength(1);
    expect(card().getByRole('button', { name: 'Export selected originals' })).toHaveProperty(
      'disabled',
      true,
    );
  });

  test('a finished publish hands its gallery over; deleting the active gallery empties the card', async () => {
    serveList([lisbon, porto]);
    serveLists({ g2: [photo('a.jpg')] });
    const { control } = renderManage();
    await settle();
    act(() =>
      control.manage!.publishFinished({
        id: 'g2',
        name: 'Porto, as typed',
        url: 'https://pub.example/g/t2',
        originalsFolder: '/photos/porto',
      }),
    );
    await settle();
    expect(card().getByRole('link').textContent).toBe(`${isolated('Porto, as typed')} ↗`);
    expect(card().getByText('/photos/porto')).toBeTruthy();
    expect(shell.callsOf('list_galleries')).toHaveLength(2);
    expect(
      screen.getByRole('button', { name: `View selections: ${isolated('Porto')}` }).className,
    ).toContain('active');
    shell.on('delete_gallery', () => null);
    serveList([lisbon]);
    await userEvent.click(
      within(
        screen.getByRole('button', { name: `View selections: ${isolated('Porto')}` }),
      ).getByRole('button', {
        name: 'Delete',
      }),
    );
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete' }).at(-1)!);
    await settle();
    expect(card().queryByRole('link')).toBeNull();
    expect(card().queryByRole('button')).toBeNull();
  });

  test('a deletion of another gallery leaves the card as it is, even one opened while it ran', async () => {
    serveList([lisbon, porto]);
    serveLists({});
    renderManage();
    await settle();
    const deletion = deferred();
    shell.on('delete_gallery', () => deletion.promise);
    await openRow('Lisbon');
    await userEvent.click(
      within(
        screen.getByRole('button', { name: `View selections: ${isolated('Porto')}` }),
      ).getByRole('button', {
        name: 'Delete',
      }),
    );
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete' }).at(-1)!);
    await openRow('Porto');
    await openRow('Lisbon');
    deletion.resolve(null);
    await settle();
    expect(card().getByRole('link').textContent).toBe(`${isolated('Lisbon')} ↗`);
  });
});

describe('unlocking', () => {
  const locked = { ...lisbon, lockedAt: '2026-12-10T08:00:00Z' };

  test('confirmed: "Unlocking…" until the refresh has ended, then the notice goes', async () => {
    serveList([locked]);
    serveLists({});
    renderManage();
    await settle();
    await openRow('Lisbon');
    expect(
      card().getByText('The client marked their selection as done. The gallery is locked.')
        .parentElement!.className,
    ).toBe('notice');
    const refreshed = deferred<GallerySummary[]>();
    shell.on('unlock_gallery', () => null);
    shell.on('list_galleries', () => refreshed.promise);
    await userEvent.click(button('Unlock'));
    expect(
      screen.getByText(
        `The client will be able to select and deselect photos again for "${isolated('Lisbon')}".`,
      ),
    ).toBeTruthy();
    await userEvent.click(screen.getAllByRole('button', { name: 'Unlock' }).at(-1)!);
    await settle();
    expect(shell.callsOf('unlock_gallery').map((c) => c.args)).toEqual([
      { serverUrl: expect.any(String) as unknown, galleryId: 'g1', apiKey: 'key-1' },
    ]);
    expect(button('Unlocking…')).toHaveProperty('disabled', true);
    const fetchesBefore = shell.callsOf('fetch_selections').length;
    refreshed.resolve([lisbon]);
    await settle();
    expect(card().queryByText(/The gallery is locked/)).toBeNull();
    expect(shell.callsOf('fetch_selections')).toHaveLength(fetchesBefore + 1);
  });

  test('a failure stays under the notice, also after another gallery is opened, until the next unlock', async () => {
    serveList([locked, { ...porto, lockedAt: 'x' }]);
    serveLists({});
    renderManage();
    await settle();
    await openRow('Lisbon');
    shell.on('unlock_gallery', () => {
      throw new Refusal({ code: 'galleryUnlockFailed', detail: 'HTTP 409' });
    });
    await userEvent.click(button('Unlock'));
    await userEvent.click(screen.getAllByRole('button', { name: 'Unlock' }).at(-1)!);
    await settle();
    const message = `Could not unlock the gallery (${isolated('HTTP 409')})`;
    expect(card().getByText(message)).toBeTruthy();
    await openRow('Porto');
    expect(card().getByText(message)).toBeTruthy();
    shell.on('unlock_gallery', () => null);
    await userEvent.click(button('Unlock'));
    await userEvent.keyboard('{Escape}');
    expect(card().getByText(message)).toBeTruthy();
    await userEvent.click(button('Unlock'));
    await userEvent.click(screen.getAllByRole('button', { name: 'Unlock' }).at(-1)!);
    expect(card().queryByText(message)).toBeNull();
  });
});

describe('exporting', () => {
  const exportButton = () =>
    card().getByRole('button', { name: /^(Export selected originals|Exporting…)$/ });
  const answerPrompt = async (answers: string[]) => {
    for (const answer of answers)
      await userEvent.click(screen.getByRole('button', { name: answer }));
  };
  /** Presses Export with a pre-check answered by `precheck` and an export answered by `answer`. */
  const pressExport = async (answer: () => unknown, precheck: () => unknown = () => []) => {
    shell.on('precheck_export_conflicts', precheck);
    shell.on('export_selected', answer);
    await userEvent.click(exportButton());
    await settle();
  };

  test.each<
    [string, string[], string[], { overwriteFileNames: string[]; skipFileNames: string[] }]
  >([
    ['no conflict', [], [], { overwriteFileNames: [], skipFileNames: [] }],
    [
      'one conflict answered Overwrite',
      ['IMG_1.jpg'],
      ['Overwrite'],
      { overwriteFileNames: ['IMG_1.jpg'], skipFileNames: [] },
    ],
    [
      'one conflict answered Skip',
      ['IMG_1.CR2'],
      ['Skip'],
      { overwriteFileNames: [], skipFileNames: ['IMG_1.CR2'] },
    ],
    [
      'Skip, then Overwrite, then Skip',
      ['a', 'b', 'c'],
      ['Skip', 'Overwrite', 'Skip'],
      { overwriteFileNames: ['b'], skipFileNames: ['a', 'c'] },
    ],
    [
      'a name listed twice',
      ['a', 'a'],
      ['Overwrite', 'Skip'],
      { overwriteFileNames: ['a'], skipFileNames: ['a'] },
    ],
  ])('%s: the lists reach export_selected', async (_, conflicts, answers, lists) => {
    localStorage.setItem('varaza:selection-additional-extensions', ' .CR2 , xmp,, .XMP ');
    const selected = [photo('IMG_1.jpg'), photo('IMG_2.jpg')];
    await readyToExport(selected);
    await pressExport(
      () => null,
      () => conflicts,
    );
    for (const [index, answer] of answers.entries()) {
      expect(screen.getByText(`File ${index + 1} of ${conflicts.length}`).className).toBe('hint');
      expect(
        screen.getByText(
          `"${isolated(conflicts[index]!)}" already exists at the destination. What would you like to do?`,
        ),
      ).toBeTruthy();
      await answerPrompt([answer]);
    }
    await settle();
    expect(screen.queryByText('File already exists')).toBeNull();
    const files = {
      sourceFolder: '/photos/lisbon',
      outputFolder: '/exports/lisbon',
      selections: selected,
      additionalExtensions: ['cr2', 'xmp'],
      includeAnnotations: true,
    };
    expect(shell.callsOf('precheck_export_conflicts').map((c) => c.args)).toEqual([files]);
    const call = shell.callsOf('export_selected')[0]!.args;
    expect(call).toEqual({
      serverUrl: expect.any(String) as unknown,
      galleryId: 'g1',
      apiKey: 'key-1',
      ...files,
      ...lists,
    });
    expect(Object.keys(call)).toEqual([
      'serverUrl',
      'galleryId',
      'apiKey',
      'sourceFolder',
      'outputFolder',
      'selections',
      'additionalExtensions',
      'includeAnnotations',
      'overwriteFileNames',
      'skipFileNames',
    ]);
  });

  test.each([
    ['Cancel', async () => userEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['the dimmed layer', async () => userEvent.click(document.querySelector('.modal-overlay')!)],
  ])('%s in the prompt: no command, the earlier log and bar stay', async (_, cancel) => {
    await readyToExport();
    await pressExport(() => null);
    emitExport(shell, { status: 'started', total: 2 });
    emitExport(shell, { status: 'fileDone', fileName: 'IMG_1.jpg', index: 1, total: 2 });
    emitExport(shell, { status: 'finished', succeeded: 1, failed: 0, skipped: 0 });
    await settle();
    shell.on('precheck_export_conflicts', () => ['IMG_1.jpg', 'IMG_2.jpg']);
    await userEvent.click(exportButton());
    await settle();
    expect(exportButton().textContent).toBe('Exporting…');
    await userEvent.keyboard('{Escape}');
    expect(screen.getByText('File already exists')).toBeTruthy();
    expect(document.querySelector('.modal-close')).toBeNull();
    await answerPrompt(['Overwrite']);
    await cancel();
    await settle();
    expect(screen.queryByText('File already exists')).toBeNull();
    expect(shell.callsOf('export_selected')).toHaveLength(1);
    expect(exportButton().textContent).toBe('Export selected originals');
    expect(logLines()).toEqual([
      `✓ ${isolated('IMG_1.jpg')}`,
      'Done: 1 photos exported (not counting sidecars), 0 failed, 0 skipped.',
    ]);
    expect(progressText()).toEqual(['1/2']);
  });

  test.each([
    ['the same text', '/photos/lisbon', true],
    ['the same folder with a trailing "/"', '/photos/lisbon/', false],
  ])('an export folder that is %s', async (_, exportFolder, refusedHere) => {
    await readyToExport();
    shell.on('plugin:dialog|open', () => exportFolder);
    await userEvent.click(button('Choose export folder'));
    await settle();
    await pressExport(() => {
      throw new Refusal({ code: 'exportOutputSameAsSource' });
    });
    const message =
      "The output folder can't be the same as the photos' source folder. Choose a different folder to avoid overwriting your originals.";
    expect(card().getByText(message).className).toBe('error');
    expect(shell.callsOf('precheck_export_conflicts')).toHaveLength(refusedHere ? 0 : 1);
    expect(shell.callsOf('export_selected')).toHaveLength(refusedHere ? 0 : 1);
    expect(progressText()).toEqual([refusedHere ? '0/0' : '0/2']);
  });

  test('a failed pre-check ends the run before any prompt, the log left as it was', async () => {
    await readyToExport();
    await pressExport(
      () => null,
      () => {
        throw new Refusal({ code: 'notADirectory', path: '/photos/lisbon' });
      },
    );
    expect(card().getByText(`${isolated('/photos/lisbon')} is not a valid folder`)).toBeTruthy();
    expect(progressText()).toEqual(['0/0']);
    expect(exportButton()).toHaveProperty('disabled', false);
    expect(shell.callsOf('export_selected')).toEqual([]);
  });

  test('every status of the export: the bar, the lines and the closing line', async () => {
    await readyToExport();
    const run = deferred();
    await pressExport(() => run.promise);
    expect(progressText()).toEqual(['0/2']);
    const records = [
      [{ status: 'started', total: 2 }, '0/2'],
      [{ status: 'fileDone', fileName: 'IMG_1.jpg', index: 1, total: 2 }, '1/2'],
      [{ status: 'sidecarDone', fileName: 'IMG_1.CR2' }, '1/2'],
      [{ status: 'sidecarSkipped', fileName: 'IMG_1.xmp' }, '1/2'],
      [
        {
          status: 'sidecarFailed',
          fileName: 'IMG_1.comment.txt',
          error: { code: 'destinationFileExists', fileName: 'IMG_1.comment.txt' },
        },
        '1/2',
      ],
      [
        {
          status: 'fileFailed',
          fileName: 'IMG_2.jpg',
          index: 2,
          total: 2,
          error: { code: 'sourcePhotoMissing', fileName: 'IMG_2.jpg' },
        },
        '2/2',
      ],
      [{ status: 'fileSkipped', fileName: 'IMG_3.jpg', index: 2, total: 2 }, '2/2'],
      [{ status: 'somethingElse', fileName: 'x' }, '2/2'],
      [{ status: 'finished', succeeded: 1, failed: 1, skipped: 1 }, '2/2'],
    ] as const;
    const bars = [];
    for (const [record, bar] of records) {
      emitExport(shell, record);
      bars.push([record.status, progressText()[0], bar]);
    }
    expect(bars.filter(([, seen, wanted]) => seen !== wanted)).toEqual([]);
    expect(exportButton().textContent).toBe('Exporting…');
    run.resolve(null);
    await settle();
    expect(exportButton().textContent).toBe('Export selected originals');
    expect(logLines()).toEqual([
      `✓ ${isolated('IMG_1.jpg')}`,
      `✓ ${isolated('IMG_1.CR2')}`,
      `○ ${isolated('IMG_1.xmp')} — skipped (kept the existing file)`,
      expect.stringMatching(/^✗ \u2068IMG_1\.comment\.txt\u2069 — .*IMG_1\.comment\.txt/),
      expect.stringMatching(/^✗ \u2068IMG_2\.jpg\u2069 — .*IMG_2\.jpg/),
      `○ ${isolated('IMG_3.jpg')} — skipped (kept the existing file)`,
      'Done: 1 photos exported (not counting sidecars), 1 failed, 1 skipped.',
    ]);
  });

  test('a failed export command shows its error under the bar; the log was emptied at its start', async () => {
    await readyToExport();
    await pressExport(() => {
      throw new Refusal({
        code: 'outputDirUnavailable',
        path: '/exports/lisbon',
        detail: 'Permission denied',
      });
    });
    expect(progressText()).toEqual(['0/2']);
    expect(card().getByText(/\/exports\/lisbon/, { selector: '.error' })).toBeTruthy();
    expect(logLines()).toEqual([]);
  });

  test.each<[string, SelectedPhoto[], boolean]>([
    [
      'an annotated photo among the selection',
      [photo('a.jpg'), photo('b.jpg', { hasDrawing: true })],
      false,
    ],
    [
      'no annotated photo: the hidden box is sent as on',
      [photo('a.jpg'), photo('b.jpg', { text: '' })],
      true,
    ],
  ])('the include-annotations box with %s', async (_, selected, sent) => {
    await readyToExport(selected);
    const box = card().queryByLabelText<HTMLInputElement>(
      'Include client annotations (comments, voice notes, drawings)',
    );
    if (box) {
      expect(box.checked).toBe(true);
      await userEvent.click(box);
    }
    await pressExport(() => null);
    expect([box !== null, shell.callsOf('export_selected')[0]!.args.includeAnnotations]).toEqual([
      !sent,
      sent,
    ]);
  });

  test('the extensions field is stored raw at every change', async () => {
    await readyToExport();
    await userEvent.type(card().getByPlaceholderText('e.g. CR2, XMP, NEF'), '.NEF, xmp');
    expect(localStorage.getItem('varaza:selection-additional-extensions')).toBe('.NEF, xmp');
  });

  test('a reset while the export writes: Export stays disabled, and its late records stay out of the new card', async () => {
    await readyToExport();
    const run = deferred();
    await pressExport(() => run.promise);
    emitExport(shell, { status: 'started', total: 2 });
    emitExport(shell, { status: 'fileDone', fileName: 'IMG_1.jpg', index: 1, total: 2 });
    expect(logLines()).toEqual([`✓ ${isolated('IMG_1.jpg')}`]);

    await openRow('Lisbon');
    shell.on('plugin:dialog|open', () => '/exports/again');
    await userEvent.click(button('Choose export folder'));
    await settle();
    expect(logLines()).toEqual([]);
    expect(progressText()).toEqual([]);
    expect([exportButton().textContent, (exportButton() as HTMLButtonElement).disabled]).toEqual([
      'Exporting…',
      true,
    ]);
    await userEvent.click(exportButton());
    expect(shell.callsOf('precheck_export_conflicts')).toHaveLength(1);

    emitExport(shell, { status: 'fileDone', fileName: 'IMG_2.jpg', index: 2, total: 2 });
    emitExport(shell, { status: 'finished', succeeded: 2, failed: 0, skipped: 0 });
    expect(logLines()).toEqual([]);
    expect(progressText()).toEqual([]);
    run.reject({
      code: 'copyFailed',
      fileName: '(selection export)',
      detail: 'export task failed: late',
    });
    await settle();
    expect(card().queryByText(/export task failed/)).toBeNull();
    expect([exportButton().textContent, (exportButton() as HTMLButtonElement).disabled]).toEqual([
      'Export selected originals',
      false,
    ]);

    await userEvent.click(exportButton());
    await settle();
    expect(shell.callsOf('export_selected').map((c) => c.args.outputFolder)).toEqual([
      '/exports/lisbon',
      '/exports/again',
    ]);
    emitExport(shell, { status: 'fileDone', fileName: 'IMG_1.jpg', index: 1, total: 2 });
    expect(logLines()).toEqual([`✓ ${isolated('IMG_1.jpg')}`]);
  });

  test('a reset while the pre-check is under way abandons that run', async () => {
    await readyToExport();
    const precheck = deferred<string[]>();
    shell.on('precheck_export_conflicts', () => precheck.promise);
    shell.on('export_selected', () => null);
    await userEvent.click(exportButton());
    await openRow('Lisbon');
    precheck.resolve(['IMG_1.jpg']);
    await settle();
    expect(screen.queryByText('File already exists')).toBeNull();
    expect(shell.callsOf('export_selected')).toEqual([]);
  });

  test('a reset while the prompt is open closes it and sends nothing', async () => {
    await readyToExport();
    await pressExport(
      () => null,
      () => ['IMG_1.jpg'],
    );
    expect(screen.getByText('File already exists')).toBeTruthy();
    await openRow('Porto');
    expect(screen.queryByText('File already exists')).toBeNull();
    await settle();
    expect(shell.callsOf('export_selected')).toEqual([]);
  });
});
