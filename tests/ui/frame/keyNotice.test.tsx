import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ApiKeyStore } from '../../../ui/src/session/apiKeyStore';
import { useKeyNotice } from '../../../ui/src/frame/useKeyNotice';
import { deferred, installShellStub, Refusal, type ShellStub } from '../support/shellStub';

let shell: ShellStub;
const refused = { code: 'unauthorized' };

beforeEach(() => {
  vi.useFakeTimers();
  shell = installShellStub();
  // The service refuses every key that begins "bad".
  shell.on('get_account_settings', (args) => {
    if (String(args.apiKey).startsWith('bad')) throw new Refusal(refused);
    return { email: 'a@b.c' };
  });
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

function page(storedKey: string) {
  const apiKey = new ApiKeyStore(storedKey, () => {});
  const view = renderHook(() => useKeyNotice(apiKey));
  // The wait for the stored key, as the page's start begins it after the first draw.
  apiKey.start();
  return {
    notice: () => view.result.current,
    type: (text: string) => act(() => apiKey.change(text)),
    wait: (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms)),
    probes: () => shell.callsOf('get_account_settings').map((c) => c.args.apiKey),
  };
}

describe('the key notices', () => {
  test('a stored key is probed 400 ms after start, trimmed; a refusal shows the refused notice', async () => {
    const p = page('  bad-1 ');
    expect(p.notice()).toBeNull();
    await p.wait(399);
    expect(p.probes()).toEqual([]);
    await p.wait(1);
    expect(p.probes()).toEqual(['bad-1']);
    expect(p.notice()).toBe('refused');
  });

  test('a key of spaces only shows the missing notice and is never probed', async () => {
    const p = page('   ');
    expect(p.notice()).toBe('missing');
    await p.wait(1000);
    expect(p.probes()).toEqual([]);
    expect(p.notice()).toBe('missing');
  });

  test('clearing a refused key shows the missing notice; a new key shows none until its own probe is refused', async () => {
    const p = page('bad-1');
    await p.wait(400);
    p.type('');
    expect(p.notice()).toBe('missing');
    p.type('bad-2');
    expect(p.notice()).toBeNull();
    await p.wait(400);
    expect(p.notice()).toBe('refused');
  });

  test('editing a refused key keeps the refused notice until the new key is accepted', async () => {
    const p = page('bad-1');
    await p.wait(400);
    p.type('good');
    await p.wait(399);
    expect(p.notice()).toBe('refused');
    await p.wait(1);
    expect(p.notice()).toBeNull();
  });

  test.each([
    [
      'a failure other than unauthorized',
      { code: 'accountSettingsFetchFailed', detail: 'HTTP 500' },
    ],
    ['a refusal text of the shell', 'invalid args'],
  ])('%s leaves the notice as it was', async (_, failure) => {
    const p = page('bad-1');
    await p.wait(400);
    shell.on('get_account_settings', () => {
      throw new Refusal(failure);
    });
    p.type('bad-2');
    await p.wait(400);
    expect(p.notice()).toBe('refused');
  });

  test('a probe outcome that arrives after the key changed again is dropped', async () => {
    const answer = deferred();
    shell.on('get_account_settings', () => answer.promise);
    const p = page('bad-1');
    await p.wait(400);
    p.type('bad-2');
    answer.reject(new Refusal(refused));
    answer.promise.catch(() => {});
    await p.wait(0);
    expect(p.notice()).toBeNull();
  });
});
