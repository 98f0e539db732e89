import { afterEach, describe, expect, test, vi } from 'vitest';
import { createApiKeyWriter, readStoredApiKey } from '../../../ui/src/storage/storedApiKey';
import { deferred } from '../support/shellStub';

describe('reading the stored key at start', () => {
  afterEach(() => vi.useRealTimers());

  test.each([
    ['a stored key', () => Promise.resolve(' k-1 '), ' k-1 '],
    ['nothing stored', () => Promise.resolve(null), ''],
    ['a store that cannot be read', () => Promise.reject({ code: 'x' }), ''],
  ])('%s', async (_, read, expected) => {
    await expect(readStoredApiKey(1000, read)).resolves.toBe(expected);
  });

  test('a store that has not answered within the time counts as no key; its late answer is ignored', async () => {
    vi.useFakeTimers();
    const answer = deferred<string>();
    const key = readStoredApiKey(1000, () => answer.promise);
    vi.advanceTimersByTime(1000);
    answer.resolve('late');
    await expect(key).resolves.toBe('');
  });
});

describe('storing the key', () => {
  test('stores reach the secret store in the order of the changes, the last one last', async () => {
    const stored: string[] = [];
    const pending: ReturnType<typeof deferred>[] = [];
    const write = createApiKeyWriter((key) => {
      stored.push(key);
      const answer = deferred();
      pending.push(answer);
      return answer.promise;
    });
    write('a');
    write('ab');
    write('abc');
    expect(stored).toEqual(['a']);
    pending[0]!.reject('locked');
    await vi.waitFor(() => expect(stored).toEqual(['a', 'abc']));
    pending[1]!.resolve(null);
    write('');
    await vi.waitFor(() => expect(stored).toEqual(['a', 'abc', '']));
  });
});
