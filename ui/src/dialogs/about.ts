/** The commit this build was made from, as the native side's user agent names it. */
export const buildCommit = '4880903';

/** The year of our copyright notice. */
export const copyrightYear = 2026;
