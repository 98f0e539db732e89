import { useCallback, useRef, useState } from 'react';
import { fetchLicensesFragment, needsFetch, type LicensesContent } from './licensesContent';

export interface LicensesDialogModel {
  content: LicensesContent;
  open(): void;
  close(): void;
}

/**
 * The Licences dialog's content. Closing empties it, so that the next opening fetches again;
 * an answer that arrives after its opening was closed is dropped and never reopens the dialog.
 */
export function useLicensesDialog(): LicensesDialogModel {
  const [content, setContent] = useState<LicensesContent>({ kind: 'none' });
  const opening = useRef(0);

  const open = useCallback(() => {
    if (!needsFetch(content)) return;
    const asked = ++opening.current;
    setContent({ kind: 'loading' });
    fetchLicensesFragment().then(
      (html) => {
        if (opening.current === asked) setContent({ kind: 'loaded', html });
      },
      (error: unknown) => {
        console.error('failed to load bundled licenses', error);
        if (opening.current === asked) setContent({ kind: 'failed', error });
      },
    );
  }, [content]);

  const close = useCallback(() => {
    opening.current += 1;
    setContent({ kind: 'none' });
  }, []);

  return { content, open, close };
}
