import { commands } from '../shell/contract';

/** How long the start waits for the secret store before it goes on without a key. */
export const apiKeyReadTimeoutMs = 1000;

/**
 * The stored API key, or "" when none is stored, the store cannot be read, or it has not
 * answered within `timeoutMs` (a later answer is ignored: the page has started without it).
 */
export function readStoredApiKey(
  timeoutMs = apiKeyReadTimeoutMs,
  read: () => Promise<unknown> = commands.readApiKey,
): Promise<string> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(''), timeoutMs);
    const settle = (key: string) => {
      clearTimeout(timer);
      resolve(key);
    };
    read().then(
      (key) => settle(typeof key === 'string' ? key : ''),
      () => settle(''),
    );
  });
}

/**
 * Hands every new key to the secret store in the order of the changes: one store at a time,
 * and while one is under way only the newest key waits, so the store ends with the last key.
 * Failures are not reported; the page goes on with the key in memory.
 */
export function createApiKeyWriter(
  store: (apiKey: string) => Promise<unknown> = (apiKey) => commands.storeApiKey({ apiKey }),
): (apiKey: string) => void {
  let busy = false;
  let waiting: string | undefined;

  const run = (apiKey: string) => {
    busy = true;
    const next = () => {
      busy = false;
      const newest = waiting;
      waiting = undefined;
      if (newest !== undefined) run(newest);
    };
    store(apiKey).then(next, next);
  };

  return (apiKey) => {
    if (busy) waiting = apiKey;
    else run(apiKey);
  };
}
