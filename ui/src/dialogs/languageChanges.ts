// Quick changes of the notification language, each sent on its own, may answer in any order.
// What a failure puts back must not undo a later change, nor bring back a choice that failed.

export type LanguageChangeStatus = 'running' | 'succeeded' | 'failed';

export interface LanguageChange {
  /** The language the select showed before this change. */
  before: string;
  status: LanguageChangeStatus;
}

/**
 * What the select shows after change `index` failed (its status already "failed"): the language
 * to put back, or null when a later change that is running or succeeded decides instead. The
 * language put back is the one shown before the run of failed changes that ends with this one.
 */
export function undoAfterFailure(changes: readonly LanguageChange[], index: number): string | null {
  if (changes.slice(index + 1).some((change) => change.status !== 'failed')) return null;
  let first = index;
  while (first > 0 && changes[first - 1]?.status === 'failed') first -= 1;
  return changes[first]?.before ?? null;
}
