import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { invoke, listen } from '../../../ui/src/shell';
import { commands } from '../../../ui/src/shell/contract';
import { installShellStub, Refusal, type ShellStub } from '../support/shellStub';

let shell: ShellStub;
beforeEach(() => {
  shell = installShellStub();
});
afterEach(() => shell.uninstall());

describe('invoke', () => {
  test('the answer of {ok} and the error of {err}, as they came', async () => {
    shell.on('list_images', () => [{ path: '/p/a.jpg', fileName: 'a.jpg' }]);
    shell.on('delete_gallery', () => {
      throw new Refusal({ code: 'galleryDeleteFailed', detail: 'HTTP 500' });
    });
    await expect(invoke('list_images', { folder: '/p' })).resolves.toEqual([
      { path: '/p/a.jpg', fileName: 'a.jpg' },
    ]);
    await expect(invoke('delete_gallery')).rejects.toEqual({
      code: 'galleryDeleteFailed',
      detail: 'HTTP 500',
    });
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['list_images', { folder: '/p' }],
      ['delete_gallery', {}],
    ]);
  });

  test.each([undefined, null, 'text', {}])(
    'an answer without an envelope (%j) is a failure of its own',
    async (answer) => {
      window.webkit = {
        messageHandlers: { varaza: { postMessage: () => Promise.resolve(answer) } },
      };
      await expect(invoke('x')).rejects.toThrow('command x came back without an answer');
    },
  );

  test('without the window shell, the call fails in the page', async () => {
    shell.uninstall();
    await expect(invoke('x')).rejects.toThrow('the window shell is not available');
  });
});

describe('listen', () => {
  test('delivers to its handler until unlistened; a failing handler does not stop the others', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: unknown[] = [];
    await listen('e', () => {
      throw new Error('broken');
    });
    const unlisten = await listen('e', (payload) => seen.push(payload));
    shell.emit('e', 1);
    unlisten();
    await Promise.resolve();
    shell.emit('e', 2);
    expect(seen).toEqual([1]);
    expect(errors).toHaveBeenCalledTimes(2);
    expect(shell.callsOf('plugin:event|unlisten')).toHaveLength(1);
    errors.mockRestore();
  });

  test('a refused listen rejects and registers nothing', async () => {
    shell.on('plugin:event|listen', () => {
      throw new Refusal('not allowed');
    });
    await expect(listen('e', () => {})).rejects.toBe('not allowed');
  });
});

test('the secret-store commands', async () => {
  shell.on('read_api_key', () => 'k-1');
  shell.on('store_api_key', () => null);
  await expect(commands.readApiKey()).resolves.toBe('k-1');
  await commands.storeApiKey({ apiKey: '' });
  expect(shell.calls).toEqual([
    { cmd: 'read_api_key', args: {} },
    { cmd: 'store_api_key', args: { apiKey: '' } },
  ]);
});
