import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { deferred, installShellStub, Refusal, type ShellStub } from '../support/shellStub';
import { chooseFolder, chooseInDialog, photos, renderCreateTab, settle } from './createHarness';
import { isolated } from '../support/isolated';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
});
afterEach(() => {
  shell.uninstall();
});

const listings = () => shell.callsOf('list_images').map((call) => call.args);
const countLine = (container: HTMLElement) =>
  [...container.querySelectorAll('p.hint:not(.format-formats-label), p.error')].map((p) => [
    p.className,
    p.textContent,
  ]);
const storedSettings = () =>
  JSON.parse(localStorage.getItem('varaza:publish-settings') ?? 'null') as Record<string, unknown>;

describe('choosing the source folder', () => {
  test.each([
    { stored: null, options: { directory: true, multiple: false } },
    {
      stored: '/home/ana/shoots',
      options: { directory: true, multiple: false, defaultPath: '/home/ana/shoots' },
    },
  ])('the dialog opens at the last folder ($stored)', async ({ stored, options }) => {
    if (stored) localStorage.setItem('varaza:last-source-dir', stored);
    await renderCreateTab();
    await chooseFolder(shell, null);
    expect(shell.callsOf('plugin:dialog|open').map((c) => c.args)).toEqual([{ options }]);
  });

  test('a chosen folder is shown, stored, listed with all formats, and the next dialog opens there', async () => {
    shell.on('list_images', () => photos(3));
    const { container } = await renderCreateTab();
    expect(countLine(container)).toEqual([]);
    await chooseFolder(shell, '/photos');
    expect(screen.getByText('/photos')).toBeTruthy();
    expect(localStorage.getItem('varaza:last-source-dir')).toBe('/photos');
    expect(listings()).toEqual([
      { folder: '/photos', extensions: ['jpg', 'jpeg', 'png', 'webp', 'tiff', 'tif'] },
    ]);
    expect(countLine(container)).toEqual([['hint', '3 images detected']]);
    await chooseFolder(shell, null);
    expect(shell.callsOf('plugin:dialog|open').at(-1)?.args).toEqual({
      options: { directory: true, multiple: false, defaultPath: '/photos' },
    });
  });

  test('a cancelled or failing dialog changes nothing', async () => {
    const { container } = await renderCreateTab();
    await chooseFolder(shell, null);
    shell.on('plugin:dialog|open', () => {
      throw new Refusal('dialog failed');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Choose source folder' }));
    await settle();
    expect(screen.getByText('No folder chosen')).toBeTruthy();
    expect(listings()).toEqual([]);
    expect(countLine(container)).toEqual([]);
    expect(localStorage.getItem('varaza:last-source-dir')).toBeNull();
  });

  test('a folder that failed is listed again when chosen again, and then shows its count', async () => {
    let listing = 0;
    shell.on('list_images', (args) => {
      listing += 1;
      if (listing === 1) throw new Refusal({ code: 'notADirectory', path: args.folder });
      return photos(2);
    });
    const { container } = await renderCreateTab();
    await chooseFolder(shell, '/photos');
    expect(countLine(container)).toEqual([
      ['error', `${isolated('/photos')} is not a valid folder`],
    ]);
    await chooseFolder(shell, '/photos');
    expect(listings()).toHaveLength(2);
    expect(countLine(container)).toEqual([['hint', '2 images detected']]);
  });
});

describe('formats', () => {
  test('each click stores the ticked formats at once and lists again with the table-ordered extensions', async () => {
    shell.on('list_images', () => []);
    await renderCreateTab();
    await chooseFolder(shell, '/photos');
    fireEvent.click(screen.getByLabelText('JPEG'));
    await settle();
    expect(storedSettings().enabledFormats).toEqual(['PNG', 'WEBP', 'TIFF']);
    fireEvent.click(screen.getByLabelText('JPEG'));
    await settle();
    expect(storedSettings().enabledFormats).toEqual(['PNG', 'WEBP', 'TIFF', 'JPEG']);
    expect(listings().map((l) => l.extensions)).toEqual([
      ['jpg', 'jpeg', 'png', 'webp', 'tiff', 'tif'],
      ['png', 'webp', 'tiff', 'tif'],
      ['jpg', 'jpeg', 'png', 'webp', 'tiff', 'tif'],
    ]);
  });

  test('no format ticked lists with no extension and counts 0', async () => {
    localStorage.setItem('varaza:publish-settings', JSON.stringify({ enabledFormats: [] }));
    shell.on('list_images', () => []);
    const { container } = await renderCreateTab();
    await chooseFolder(shell, '/photos');
    expect(listings()).toEqual([{ folder: '/photos', extensions: [] }]);
    expect(countLine(container)).toEqual([['hint', '0 images detected']]);
  });

  test('format clicks before a folder is chosen list nothing', async () => {
    await renderCreateTab();
    fireEvent.click(screen.getByLabelText('PNG'));
    await settle();
    expect(listings()).toEqual([]);
  });
});

describe('stale listing answers', () => {
  test.each([
    {
      case: 'an older answer arriving last',
      older: 'answer',
      newer: 'answer',
      shown: [['hint', '1 image detected']],
    },
    {
      case: 'an older failure arriving last',
      older: 'failure',
      newer: 'answer',
      shown: [['hint', '1 image detected']],
    },
    {
      case: 'an older answer after a newer failure',
      older: 'answer',
      newer: 'failure',
      shown: [['error', `Could not read folder ${isolated('/photos')} (${isolated('denied')})`]],
    },
  ])('$case is dropped whole', async ({ older, newer, shown }) => {
    const answers = [deferred(), deferred()];
    let call = 0;
    shell.on('list_images', () => answers[call++]!.promise);
    const { container } = await renderCreateTab();
    await chooseFolder(shell, '/photos');
    fireEvent.click(screen.getByLabelText('TIFF'));
    await settle();
    const settleWith = (answer: ReturnType<typeof deferred>, how: string, list: object[]) =>
      how === 'answer'
        ? answer.resolve(list)
        : answer.reject({ code: 'directoryReadFailed', path: '/photos', detail: 'denied' });
    settleWith(answers[1]!, newer, photos(1));
    await settle();
    expect(countLine(container)).toEqual(shown);
    settleWith(answers[0]!, older, photos(5));
    await settle();
    expect(countLine(container)).toEqual(shown);
    // Nor has it refilled the list behind the error line: the next listing starts from it.
    fireEvent.click(screen.getByLabelText('PNG'));
    const listed = newer === 'answer' ? '1 image detected' : '0 images detected';
    expect(countLine(container)).toEqual([['hint', listed]]);
  });

  test('while a listing is under way the count of the list before stays', async () => {
    const second = deferred();
    let call = 0;
    shell.on('list_images', () => (call++ === 0 ? photos(4) : second.promise));
    const { container } = await renderCreateTab();
    await chooseFolder(shell, '/photos');
    await chooseFolder(shell, '/other');
    expect(countLine(container)).toEqual([['hint', '4 images detected']]);
    second.resolve(photos(1));
    await settle();
    expect(countLine(container)).toEqual([['hint', '1 image detected']]);
  });
});

describe('watermark settings', () => {
  test.each([
    {
      change: 'the text',
      act: () =>
        fireEvent.change(screen.getByPlaceholderText('© Your Name'), {
          target: { value: ' Ana ' },
        }),
      field: 'text',
      value: ' Ana ',
    },
    {
      change: 'the position',
      act: () => fireEvent.change(screen.getByLabelText('Position'), { target: { value: 'auto' } }),
      field: 'position',
      value: 'auto',
    },
    {
      change: 'the opacity',
      act: () =>
        fireEvent.change(screen.getByLabelText('Opacity: 70%'), { target: { value: '35' } }),
      field: 'opacity',
      value: 35,
    },
    {
      change: 'the size',
      act: () => fireEvent.change(screen.getByLabelText('Size: 20%'), { target: { value: '50' } }),
      field: 'scale',
      value: 50,
    },
    {
      change: 'the margin',
      act: () => fireEvent.change(screen.getByLabelText('Margin: 3%'), { target: { value: '10' } }),
      field: 'margin',
      value: 10,
    },
    {
      change: 'the output size',
      act: () =>
        fireEvent.change(screen.getByLabelText('Max resolution: 1600px (long side)'), {
          target: { value: '1000' },
        }),
      field: 'maxDimension',
      value: 1000,
    },
    {
      change: 'the kind',
      act: () => fireEvent.click(screen.getByLabelText('Logo PNG')),
      field: 'kind',
      value: 'logo',
    },
  ])('$change is stored at once', async ({ act, field, value }) => {
    await renderCreateTab();
    act();
    await settle();
    expect(storedSettings()[field]).toEqual(value);
  });

  test('a pasted text is cut to 200 units, never inside an emoji', async () => {
    await renderCreateTab();
    const field = screen.getByPlaceholderText<HTMLInputElement>('© Your Name');
    fireEvent.change(field, { target: { value: 'a'.repeat(199) + '📷' + 'b' } });
    await settle();
    expect(field.value).toBe('a'.repeat(199));
    expect(storedSettings().text).toBe('a'.repeat(199));
  });

  test("the logo dialog offers PNG at the last logo folder and remembers the new file's folder", async () => {
    localStorage.setItem('varaza:last-logo-dir', '/home/ana');
    await renderCreateTab();
    fireEvent.click(screen.getByLabelText('Logo PNG'));
    await chooseInDialog(shell, 'Choose a logo (PNG)', '/home/ana/logos/studio.png');
    await chooseInDialog(shell, 'Choose a logo (PNG)', null);
    const filters = [{ name: 'Logo PNG', extensions: ['png'] }];
    expect(shell.callsOf('plugin:dialog|open').map((c) => c.args)).toEqual([
      { options: { multiple: false, filters, defaultPath: '/home/ana' } },
      { options: { multiple: false, filters, defaultPath: '/home/ana/logos' } },
    ]);
    expect(screen.getByText('/home/ana/logos/studio.png')).toBeTruthy();
    expect(localStorage.getItem('varaza:last-logo-dir')).toBe('/home/ana/logos');
    expect(storedSettings().logoPath).toBe('/home/ana/logos/studio.png');
  });
});
