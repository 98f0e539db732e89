import { useEffect, useMemo, useRef, useState } from 'react';

export const copiedMarkMs = 1500;

export interface CopiedFlag {
  copied: boolean;
  /** Writes `text` to the clipboard; a refused write leaves everything as it was. */
  copy(text: string): void;
  clear(): void;
}

/**
 * The "Copied!" mark: on for 1500 ms from the first successful copy; a second copy while it
 * shows does not lengthen it.
 */
export function useCopiedFlag(): CopiedFlag {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // A copy that answers after the mark was cleared (a new publish) must not set it again.
  const generation = useRef(0);

  const operations = useMemo(() => {
    const stopTimer = () => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
    const clear = () => {
      generation.current += 1;
      stopTimer();
      setCopied(false);
    };
    const copy = (text: string) => {
      const asked = generation.current;
      let write: Promise<void>;
      try {
        write = navigator.clipboard.writeText(text);
      } catch {
        return;
      }
      write.then(
        () => {
          if (asked !== generation.current || timer.current !== null) return;
          setCopied(true);
          timer.current = setTimeout(() => {
            timer.current = null;
            setCopied(false);
          }, copiedMarkMs);
        },
        () => {},
      );
    };
    return { clear, copy, stopTimer };
  }, []);

  useEffect(() => operations.stopTimer, [operations]);
  return { copied, copy: operations.copy, clear: operations.clear };
}
