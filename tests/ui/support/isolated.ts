/**
 * A text from outside as the page puts it into its own words: between a first-strong isolate
 * and its pop, so that it cannot reorder the words around it. For texts without bidirectional
 * controls of their own.
 */
export const isolated = (text: string) => `\u2068${text}\u2069`;
