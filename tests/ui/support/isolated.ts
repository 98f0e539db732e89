/**
 * A text from outside as the page puts it into its own words: the page's own isolation, so
 * that whole-text comparisons follow it.
 */
export { isolate as isolated } from '../../../ui/src/i18n/isolate';
