import { useCallback, useEffect, useRef, useState } from 'react';
import { commands, type ImageEntry } from '../shell/contract';
import { dropStale } from '../tasks/dropStale';

export interface PhotoListing {
  photos: readonly ImageEntry[];
  /** The failure of the latest applied listing; null when it answered. */
  failure: { error: unknown } | null;
  /** True from the start of a listing until its answer is applied. */
  pending: boolean;
  list(folder: string, extensions: string[]): void;
  clearFailure(): void;
}

/**
 * The listings of the source folder. Each new one supersedes the one before, whose answer is
 * then dropped whole whenever it arrives; so is every answer once the view has gone.
 */
export function usePhotoListing(): PhotoListing {
  const [photos, setPhotos] = useState<readonly ImageEntry[]>([]);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const [pending, setPending] = useState(false);
  const latest = useRef(0);

  useEffect(
    () => () => {
      latest.current += 1;
    },
    [],
  );

  const list = useCallback((folder: string, extensions: string[]) => {
    const listing = ++latest.current;
    setFailure(null);
    setPending(true);
    dropStale(commands.listImages({ folder, extensions }), () => latest.current === listing).then(
      (answer) => {
        setPhotos(answer);
        setPending(false);
      },
      (error: unknown) => {
        setPhotos([]);
        setFailure({ error });
        setPending(false);
      },
    );
  }, []);

  const clearFailure = useCallback(() => setFailure(null), []);
  return { photos, failure, pending, list, clearFailure };
}
