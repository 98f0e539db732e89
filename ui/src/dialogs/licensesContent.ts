/** What the Licences dialog shows; it is open whenever this is not "none". */
export type LicensesContent =
  | { kind: 'none' }
  | { kind: 'loading' }
  | { kind: 'loaded'; html: string }
  | { kind: 'failed'; error: unknown };

/** The fragment the build writes beside the page. */
export const licensesFragmentPath = '/licenses-block.html';

/** An opening fetches unless the fragment is on its way or already there. */
export function needsFetch(content: LicensesContent): boolean {
  return content.kind === 'none' || content.kind === 'failed';
}

/** The fragment's text; an answer other than 2xx fails with "HTTP <status>". */
export async function fetchLicensesFragment(): Promise<string> {
  const answer = await fetch(licensesFragmentPath);
  if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
  return answer.text();
}
