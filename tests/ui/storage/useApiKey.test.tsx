import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { useApiKey } from '../../../ui/src/storage/useApiKey';
import { installShellStub, type ShellStub } from '../support/shellStub';

let shell: ShellStub;
beforeEach(() => {
  shell = installShellStub();
  shell.on('store_api_key', () => null);
});
afterEach(() => shell.uninstall());

test('the field keeps what was typed; the page and the secret store get it trimmed, once per new key', async () => {
  const { result } = renderHook(() => useApiKey(' stored '));
  expect([result.current.fieldText, result.current.key, result.current.current()]).toEqual([' stored ', 'stored', 'stored']);

  act(() => result.current.change(' k-1'));
  act(() => result.current.change(' k-1 '));
  expect([result.current.fieldText, result.current.key, result.current.current()]).toEqual([' k-1 ', 'k-1', 'k-1']);
  act(() => result.current.change('   '));
  expect(result.current.key).toBe('');

  await vi.waitFor(() => expect(shell.callsOf('store_api_key').map((c) => c.args.apiKey)).toEqual(['k-1', '']));
  // The key lives in memory and in the secret store only.
  expect(Object.values(localStorage).some((value) => String(value).includes('k-1'))).toBe(false);
});
