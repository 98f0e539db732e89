import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ApiKeyStore, settleDelayMs, type SettledKey } from '../../../ui/src/session/apiKeyStore';
import { createApiKeyWriter } from '../../../ui/src/storage/storedApiKey';
import { installShellStub, type ShellStub } from '../support/shellStub';

let shell: ShellStub;
beforeEach(() => {
  shell = installShellStub();
  shell.on('store_api_key', () => null);
  shell.on('get_account_settings', () => ({ email: 'a@b.c' }));
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

test('the field keeps what was typed; the page and the secret store get it trimmed, once per new key', async () => {
  const store = new ApiKeyStore(' stored ', createApiKeyWriter());
  const seen = () => [store.snapshot().fieldText, store.snapshot().key, store.current()];
  expect(seen()).toEqual([' stored ', 'stored', 'stored']);

  store.change(' k-1');
  store.change(' k-1 ');
  expect(seen()).toEqual([' k-1 ', 'k-1', 'k-1']);
  store.change('   ');
  expect(store.snapshot().key).toBe('');

  await vi.waitFor(() =>
    expect(shell.callsOf('store_api_key').map((c) => c.args.apiKey)).toEqual(['k-1', '']),
  );
  // The key lives in memory and in the secret store only.
  expect(Object.values(localStorage).some((value) => String(value).includes('k-1'))).toBe(false);
  store.stop();
});

describe('settling', () => {
  beforeEach(() => vi.useFakeTimers());

  function typing(storedKey = 'a') {
    const store = new ApiKeyStore(storedKey, () => {});
    const settled: SettledKey[] = [];
    store.onSettled((key) => settled.push(key));
    return {
      store,
      settledKeys: () => settled.map((s) => s.key),
      settled,
      type: (text: string) => store.change(text),
      wait: (ms: number) => vi.advanceTimersByTime(ms),
    };
  }

  test('a change within the delay starts the wait again', () => {
    const { settledKeys, type, wait } = typing();
    type('ab');
    wait(settleDelayMs - 1);
    type('abc');
    wait(settleDelayMs - 1);
    expect(settledKeys()).toEqual([]);
    wait(1);
    expect(settledKeys()).toEqual(['abc']);
  });

  test('the key held at start settles only once the view starts it, and once', () => {
    const { store, settledKeys, wait } = typing('a');
    wait(1000);
    expect(settledKeys()).toEqual([]);
    // The view's first draw, twice over as a strict view draws it.
    store.start()();
    store.start();
    wait(settleDelayMs);
    store.start();
    wait(1000);
    expect(settledKeys()).toEqual(['a']);
  });

  test('a key changed and changed back settles again; blanks around it change nothing', () => {
    const { settledKeys, type, wait } = typing();
    type('b');
    type('a');
    wait(settleDelayMs);
    type(' a ');
    wait(1000);
    expect(settledKeys()).toEqual(['a']);
  });

  test('a blank key settles nothing and asks nothing', () => {
    const { settledKeys, type, wait } = typing();
    type('  ');
    wait(1000);
    expect(settledKeys()).toEqual([]);
    expect(shell.callsOf('get_account_settings')).toEqual([]);
  });

  test('each settled key is asked for once, and its listeners share that one request', async () => {
    const { settled, type, wait } = typing();
    type('k-2');
    wait(settleDelayMs);
    expect(shell.callsOf('get_account_settings').map((c) => c.args.apiKey)).toEqual(['k-2']);
    await expect(settled[0]?.account).resolves.toEqual({ email: 'a@b.c' });
  });
});
