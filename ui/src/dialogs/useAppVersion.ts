import { useEffect, useState } from 'react';
import { appVersion } from '../shell';

/** The application's version, asked once when the view is first shown; null until it answers. */
export function useAppVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    // A failed answer leaves the version unknown for the page's life, and says nothing.
    appVersion().then(setVersion, () => {});
  }, []);
  return version;
}
