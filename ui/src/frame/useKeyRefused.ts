import { useEffect, useState } from 'react';
import { commands } from '../shell/contract';
import { dropStale } from '../tasks/dropStale';
import { isAppError } from '../tasks/errors';
import { useSettled } from '../tasks/useSettled';

/**
 * Whether the service refuses the key: probed 400 ms after the key last changed (and after
 * start, for a stored key); an outcome for a key that has changed since is dropped.
 */
export function useKeyRefused(apiKey: string, currentKey: () => string): boolean {
  const [refused, setRefused] = useState(false);

  useEffect(() => {
    if (apiKey === '') setRefused(false);
  }, [apiKey]);

  useSettled(
    apiKey,
    (key) => {
      if (key === '') return;
      dropStale(commands.getAccountSettings({ apiKey: key }), () => currentKey() === key).then(
        () => setRefused(false),
        (error: unknown) => {
          if (isAppError(error) && error.code === 'unauthorized') setRefused(true);
        },
      );
    },
    { atStart: true },
  );

  return refused;
}
