import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { publicGalleryUrl, serviceApiUrl } from '../../../ui/src/config';
import type { ManageLinks } from '../../../ui/src/manage/manageStores';
import { deferred, installShellStub, type ShellStub } from '../support/shellStub';
import {
  chooseFolder,
  emitPublish,
  logLines,
  photos,
  publishButton,
  renderCreateTab,
  settle,
  typeName,
} from './createHarness';
import { isolated } from '../support/isolated';

// The hand-overs the Create tab makes to the Manage tab, watched from the start and still
// carried out.
vi.mock('../../../ui/src/manage/manageStores', async (importOriginal) => {
  const original = await importOriginal<typeof import('../../../ui/src/manage/manageStores')>();
  return {
    ...original,
    createManageStores: (links: ManageLinks) => {
      const stores = original.createManageStores(links);
      return {
        ...stores,
        publishStarting: vi.fn(stores.publishStarting),
        publishFailed: vi.fn(stores.publishFailed),
        publishFinished: vi.fn(stores.publishFinished),
      };
    },
  };
});

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('list_images', () => photos(3));
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

/** A tab with a folder of three photos and a gallery name: Publish is enabled. */
async function readyTab(apiKey = 'key-1') {
  const view = await renderCreateTab(apiKey);
  await chooseFolder(shell, '/photos');
  typeName('Alice & Bob');
  const { manage } = view.stores;
  const events = {
    starting: vi.mocked(manage.publishStarting),
    failed: vi.mocked(manage.publishFailed),
    published: vi.mocked(manage.publishFinished),
  };
  return { ...view, events };
}

/** Presses Publish with a publish call that answers when the test says. */
async function pressPublish() {
  const call = deferred();
  shell.on('publish_gallery', () => call.promise);
  fireEvent.click(publishButton());
  await settle();
  return call;
}

const storedFolders = () =>
  JSON.parse(localStorage.getItem('varaza:gallery-source-folders') ?? '{}') as Record<
    string,
    string
  >;
const progressText = (container: HTMLElement) =>
  container.querySelector('.progress')?.textContent ?? null;
const errorLines = (container: HTMLElement) =>
  [...container.querySelectorAll('.card p.error')].map((p) => p.textContent);

describe('the enable rule', () => {
  test.each([
    { case: 'everything in place', setup: () => {}, enabled: true },
    { case: 'a blank name', setup: () => typeName('  '), enabled: false },
    {
      case: 'a blank watermark text',
      setup: () =>
        fireEvent.change(screen.getByPlaceholderText('© Your Name'), { target: { value: ' \n ' } }),
      enabled: false,
    },
    {
      case: 'the logo kind without a file',
      setup: () => fireEvent.click(screen.getByLabelText('Logo PNG')),
      enabled: false,
    },
    {
      case: 'back to the text kind',
      setup: () => {
        fireEvent.click(screen.getByLabelText('Logo PNG'));
        fireEvent.click(screen.getByLabelText('Text'));
      },
      enabled: true,
    },
  ])('$case: enabled $enabled', async ({ setup, enabled }) => {
    await readyTab();
    setup();
    await settle();
    expect(publishButton().disabled).toBe(!enabled);
  });

  test.each([
    { case: 'a blank API key', apiKey: '', list: photos(3), enabled: false },
    { case: 'a folder without photos', apiKey: 'key', list: [], enabled: false },
  ])('$case: enabled $enabled', async ({ apiKey, list, enabled }) => {
    shell.on('list_images', () => list);
    await readyTab(apiKey);
    expect(publishButton().disabled).toBe(!enabled);
  });

  test('a listing still in flight holds Publish back until it answers', async () => {
    await readyTab();
    const listing = deferred();
    shell.on('list_images', () => listing.promise);
    await chooseFolder(shell, '/other');
    expect(publishButton().disabled).toBe(true);
    fireEvent.click(publishButton());
    await settle();
    expect(shell.callsOf('publish_gallery')).toEqual([]);
    listing.resolve(photos(2, '/other'));
    await settle();
    expect(publishButton().disabled).toBe(false);
  });

  test('two presses before the next draw start one publish', async () => {
    await readyTab();
    shell.on('publish_gallery', () => deferred().promise);
    act(() => {
      fireEvent.click(publishButton());
      fireEvent.click(publishButton());
    });
    await settle();
    expect(shell.callsOf('publish_gallery')).toHaveLength(1);
  });

  test('a second press while a publish runs does nothing', async () => {
    await readyTab();
    await pressPublish();
    expect(publishButton()).toMatchObject({ disabled: true, textContent: 'Publishing…' });
    fireEvent.click(publishButton());
    await settle();
    expect(shell.callsOf('publish_gallery')).toHaveLength(1);
  });
});

describe('the publish call', () => {
  test('carries the form, the folder, the formats and the preset exactly', async () => {
    localStorage.setItem(
      'varaza:publish-settings',
      JSON.stringify({ position: 'center', opacity: 55, enabledFormats: ['TIFF', 'JPEG'] }),
    );
    await readyTab('key-1');
    typeName(' Alice & Bob ');
    const field = (label: string, value: string) =>
      fireEvent.change(screen.getByLabelText(label), { target: { value } });
    field('Subtitle', '  Wedding  ');
    field('Date', '2026-06-20');
    field('Client reference', '   ');
    field('Number of photos to select', '12');
    field('Style', 'bleu-nuit');
    fireEvent.click(screen.getByLabelText('Drawing'));
    await pressPublish();
    expect(shell.callsOf('publish_gallery').map((c) => c.args)).toEqual([
      {
        serverUrl: serviceApiUrl,
        publicBaseUrl: publicGalleryUrl,
        name: ' Alice & Bob ',
        subtitle: 'Wedding',
        date: '2026-06-20',
        clientReference: null,
        targetSelectionCount: 12,
        style: 'bleu-nuit',
        allowTextAnnotations: false,
        allowAudioAnnotations: false,
        allowDrawingAnnotations: true,
        sourceFolder: '/photos',
        extensions: ['jpg', 'jpeg', 'tiff', 'tif'],
        preset: {
          content: { kind: 'text', text: '© Your Name' },
          position: 'center',
          opacity: 0.55,
          scale: 0.2,
          margin: 0.03,
          maxDimension: 1600,
        },
        apiKey: 'key-1',
      },
    ]);
  });
});

describe('following a publish', () => {
  test('with a retry: bar, "✓" lines, result row and the hand-over, the folder remembered', async () => {
    const { container, events } = await readyTab();
    const call = await pressPublish();
    expect(events.starting).toHaveBeenCalledOnce();
    expect(progressText(container)).toBeNull();
    await emitPublish(
      shell,
      { status: 'started', total: 3 },
      { status: 'photoUploaded', fileName: 'p1.jpg', index: 1, total: 3 },
      { status: 'uploadRetrying', fileName: 'p2.jpg', attempt: 2, attempts: 3 },
      { status: 'photoUploaded', fileName: 'p2.jpg', index: 2, total: 3 },
    );
    expect(progressText(container)).toBe('2/3');
    await emitPublish(
      shell,
      { status: 'photoUploaded', fileName: 'p3.jpg', index: 3, total: 3 },
      { status: 'finished', galleryId: 'g-9', url: 'https://view.test/g/tok' },
    );
    expect(logLines(container)).toEqual([
      `✓ ${isolated('p1.jpg')}`,
      `Retrying ${isolated('p2.jpg')} (2/3)…`,
      `✓ ${isolated('p2.jpg')}`,
      `✓ ${isolated('p3.jpg')}`,
      'Gallery published!',
    ]);
    expect(progressText(container)).toBe('3/3');
    expect(container.querySelector('.gallery-result .path')?.textContent).toBe(
      'Gallery link: https://view.test/g/tok',
    );
    expect(publishButton()).toMatchObject({ disabled: false, textContent: 'Publish gallery' });
    expect(events.published).toHaveBeenCalledWith({
      id: 'g-9',
      name: 'Alice & Bob',
      url: 'https://view.test/g/tok',
      originalsFolder: '/photos',
    });
    expect(storedFolders()).toEqual({ 'g-9': '/photos' });
    call.resolve({ galleryId: 'g-9', url: 'https://view.test/g/tok' });
    await settle();
    expect(events.published).toHaveBeenCalledOnce();
    expect(events.failed).not.toHaveBeenCalled();
    expect(errorLines(container)).toEqual([]);
  });

  test('interrupted, then rejected: the warning and the error together, the bar where it stopped', async () => {
    const { container, events } = await readyTab();
    const call = await pressPublish();
    await emitPublish(
      shell,
      { status: 'started', total: 3 },
      { status: 'photoUploaded', fileName: 'p1.jpg', index: 1, total: 3 },
      {
        status: 'interrupted',
        galleryId: 'g-2',
        galleryName: 'Alice & Bob',
        uploaded: 1,
        total: 3,
        url: 'https://view.test/g/t2',
      },
    );
    expect(storedFolders()).toEqual({ 'g-2': '/photos' });
    act(() => call.reject({ code: 'photoUploadFailed', fileName: 'p2.jpg', detail: 'HTTP 503' }));
    await settle();
    expect([...screen.getByRole('alert').children].map((c) => c.textContent)).toEqual([
      'Publishing was interrupted',
      `Gallery “${isolated('Alice & Bob')}” was created, but uploading stopped partway through: 1 of 3 photos sent.`,
      'Gallery link: https://view.test/g/t2',
      'Delete it from the Manage tab, then publish again.',
    ]);
    expect(errorLines(container)).toEqual([
      `Failed to upload ${isolated('p2.jpg')} (${isolated('HTTP 503')})`,
    ]);
    expect(progressText(container)).toBe('1/3');
    expect(logLines(container)).toEqual([`✓ ${isolated('p1.jpg')}`]);
    expect(events.failed).toHaveBeenCalledOnce();
    expect(events.published).not.toHaveBeenCalled();
    expect(container.querySelector('.gallery-result')).toBeNull();
    expect(publishButton().disabled).toBe(false);
  });

  test('rejected before started: the error line only', async () => {
    const { container, events } = await readyTab();
    const call = await pressPublish();
    act(() => call.reject({ code: 'galleryNameTooLong' }));
    await settle();
    expect(errorLines(container)).toEqual(['The gallery name exceeds the 200-character limit.']);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(container.querySelector('.gallery-result')).toBeNull();
    expect(progressText(container)).toBeNull();
    expect(events.failed).toHaveBeenCalledOnce();
    expect(events.published).not.toHaveBeenCalled();
    expect(storedFolders()).toEqual({});
  });

  test('a run whose finished record never came ends from the answer', async () => {
    const { container, events } = await readyTab();
    const call = await pressPublish();
    await emitPublish(shell, { status: 'started', total: 0 });
    act(() => call.resolve({ galleryId: 'g-3', url: 'https://view.test/g/t3' }));
    await settle();
    expect(logLines(container)).toEqual(['Gallery published!']);
    expect(events.published).toHaveBeenCalledWith(
      expect.objectContaining({ id: 'g-3', originalsFolder: '/photos' }),
    );
  });

  test('a new folder after a publish clears its bar, log, error, warning and result', async () => {
    const { container } = await readyTab();
    const call = await pressPublish();
    await emitPublish(
      shell,
      { status: 'started', total: 3 },
      { status: 'photoUploaded', fileName: 'p1.jpg', index: 1, total: 3 },
      {
        status: 'interrupted',
        galleryId: 'g-2',
        galleryName: 'A',
        uploaded: 1,
        total: 3,
        url: 'https://view.test/g/t2',
      },
    );
    act(() => call.reject({ code: 'unauthorized' }));
    await settle();
    await chooseFolder(shell, '/photos');
    expect(progressText(container)).toBeNull();
    expect(logLines(container)).toEqual([]);
    expect(errorLines(container)).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('a folder chosen during a run changes the listing, not the run: its hand-over keeps the folder it started with', async () => {
    const { container, events } = await readyTab();
    await pressPublish();
    await emitPublish(
      shell,
      { status: 'started', total: 3 },
      { status: 'photoUploaded', fileName: 'p1.jpg', index: 1, total: 3 },
    );
    shell.on('list_images', () => photos(7, '/elsewhere'));
    await chooseFolder(shell, '/elsewhere');
    expect(container.querySelector('.card p.hint:not(.format-formats-label)')?.textContent).toBe(
      '7 images detected',
    );
    expect(progressText(container)).toBe('1/3');
    expect(publishButton().disabled).toBe(true);
    fireEvent.click(publishButton());
    await emitPublish(shell, {
      status: 'interrupted',
      galleryId: 'g-4',
      galleryName: 'A',
      uploaded: 1,
      total: 3,
      url: 'https://view.test/g/t4',
    });
    expect(shell.callsOf('publish_gallery')).toHaveLength(1);
    expect(storedFolders()).toEqual({ 'g-4': '/photos' });
    await emitPublish(shell, {
      status: 'finished',
      galleryId: 'g-4',
      url: 'https://view.test/g/t4',
    });
    expect(events.published).toHaveBeenCalledWith(
      expect.objectContaining({ id: 'g-4', originalsFolder: '/photos' }),
    );
  });
});

describe('Copy', () => {
  async function publishedTab() {
    const view = await readyTab();
    await pressPublish();
    await emitPublish(
      shell,
      { status: 'started', total: 0 },
      { status: 'finished', galleryId: 'g', url: 'https://view.test/g/tok' },
    );
    return view;
  }

  function clipboard(write: () => Promise<void>) {
    const writeText = vi.fn(write);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    return writeText;
  }

  test('"Copied!" for 1500 ms from the first copy; a second click does not lengthen it', async () => {
    const writeText = clipboard(() => Promise.resolve());
    await publishedTab();
    vi.useFakeTimers();
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await act(() => Promise.resolve());
    expect(writeText).toHaveBeenCalledWith('https://view.test/g/tok');
    expect(screen.getByRole('button', { name: 'Copied!' })).toBeTruthy();
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    fireEvent.click(screen.getByRole('button', { name: 'Copied!' }));
    await act(() => Promise.resolve());
    act(() => {
      vi.advanceTimersByTime(499);
    });
    expect(screen.getByRole('button', { name: 'Copied!' })).toBeTruthy();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.getByRole('button', { name: 'Copy' })).toBeTruthy();
  });

  test.each([
    { case: 'a refused write', write: () => Promise.reject(new Error('denied')) },
    {
      case: 'a clipboard that throws',
      write: () => {
        throw new Error('no clipboard');
      },
    },
  ])('$case keeps "Copy" and shows nothing', async ({ write }) => {
    clipboard(write);
    const { container } = await publishedTab();
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await settle();
    expect(screen.getByRole('button', { name: 'Copy' })).toBeTruthy();
    expect(errorLines(container)).toEqual([]);
  });
});
