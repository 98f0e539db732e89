import { useEffect, useEffectEvent, useRef } from 'react';

export const settleDelayMs = 400;

/**
 * Calls `onSettled(value)` once `value` has stayed the same for `delayMs` after a change; a
 * change within the delay starts the wait again. With `atStart`, the value the view starts
 * with settles the same way.
 */
export function useSettled<T>(
  value: T,
  onSettled: (value: T) => void,
  { delayMs = settleDelayMs, atStart = false }: { delayMs?: number; atStart?: boolean } = {},
): void {
  // The callback of the draw the wait ends in, without a new wait when only the callback changes.
  const settle = useEffectEvent(onSettled);
  const initial = useRef(value);
  const changed = useRef(false);

  useEffect(() => {
    if (!Object.is(value, initial.current)) changed.current = true;
    if (!changed.current && !atStart) return;
    const timer = setTimeout(() => settle(value), delayMs);
    return () => clearTimeout(timer);
  }, [value, delayMs, atStart]);
}
