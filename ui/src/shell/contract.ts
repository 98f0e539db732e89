// The page's side of the contract with the native side: the record types, derived from the
// one description in ./contractDescription, one typed function per command, and the readers
// of the progress records.
import { serviceApiUrl } from '../config';
import { contract, type Kind } from './contractDescription';
import { invoke } from './index';

export { contract };

// ---- the page's types, derived from the description ------------------------------------------

// An argument that may be absent is an optional key, and a list argument is only read; in an
// answer every key is present.
type Mode = 'argument' | 'answer';

type TypeOf<K, M extends Mode> = K extends 'string'
  ? string
  : K extends 'boolean'
    ? boolean
    : K extends 'u32' | 'u64' | 'f32'
      ? number
      : K extends 'null'
        ? null
        : K extends 'appError'
          ? unknown
          : K extends { readonly optional: infer I }
            ? TypeOf<I, M> | null
            : K extends { readonly list: infer I }
              ? M extends 'argument'
                ? readonly TypeOf<I, M>[]
                : TypeOf<I, M>[]
              : K extends { readonly record: infer F }
                ? RecordOf<F, M>
                : K extends { readonly union: infer T extends string; readonly cases: infer C }
                  ? { [S in keyof C]: { [Tag in T]: S } & RecordOf<C[S], M> }[keyof C]
                  : K extends { readonly enum: readonly (infer E)[] }
                    ? E
                    : never;

type OptionalKeys<F> = {
  [N in keyof F]: F[N] extends { readonly optional: Kind } ? N : never;
}[keyof F];
type Flat<T> = { [N in keyof T]: T[N] };
type RecordOf<F, M extends Mode> = M extends 'answer'
  ? { -readonly [N in keyof F]: TypeOf<F[N], M> }
  : Flat<
      { -readonly [N in Exclude<keyof F, OptionalKeys<F>>]: TypeOf<F[N], M> } & {
        -readonly [N in OptionalKeys<F>]?: TypeOf<F[N], M>;
      }
    >;

type Commands = typeof contract.commands;
export type CommandName = keyof Commands;
export type ArgumentsOf<C extends CommandName> = RecordOf<Commands[C]['args'], 'argument'>;
export type AnswerOf<C extends CommandName> = TypeOf<Commands[C]['answer'], 'answer'>;

type Events = typeof contract.events;
type ProgressOf<E extends keyof Events> = TypeOf<Events[E], 'answer'>;

export type ImageEntry = AnswerOf<'list_images'>[number];
export type GallerySummary = AnswerOf<'list_galleries'>[number];
export type SelectedPhoto = AnswerOf<'fetch_selections'>[number];
export type AnnotationInfo = SelectedPhoto['annotation'];
export type AccountSettings = AnswerOf<'get_account_settings'>;
export type NotificationEmailSettings = AnswerOf<'update_notification_email'>;
export type LanguageOption = AnswerOf<'list_languages'>[number];
export type PublishArguments = ArgumentsOf<'publish_gallery'>;
export type PublishProgress = ProgressOf<'watermark://publish-progress'>;
export type SelectionExportProgress = ProgressOf<'watermark://selection-export-progress'>;
export type AnnotationDownloadProgress = ProgressOf<'watermark://annotation-download-progress'>;
export type AppErrorCode = keyof typeof contract.errors;

// ---- one function per command -----------------------------------------------------------------

function call<C extends CommandName>(name: C, args: ArgumentsOf<C>): Promise<AnswerOf<C>> {
  return invoke<AnswerOf<C>>(name, args);
}

// The commands that talk to the service get its address here, so no caller writes it.
export type WithoutServer<C extends CommandName> = Omit<ArgumentsOf<C>, 'serverUrl'>;
function callService<C extends CommandName>(name: C, args: WithoutServer<C>): Promise<AnswerOf<C>> {
  return call(name, { serverUrl: serviceApiUrl, ...args } as ArgumentsOf<C>);
}

export const commands = {
  listImages: (args: ArgumentsOf<'list_images'>) => call('list_images', args),
  listGalleries: (args: WithoutServer<'list_galleries'>) => callService('list_galleries', args),
  deleteGallery: (args: WithoutServer<'delete_gallery'>) => callService('delete_gallery', args),
  unlockGallery: (args: WithoutServer<'unlock_gallery'>) => callService('unlock_gallery', args),
  getAccountSettings: (args: WithoutServer<'get_account_settings'>) =>
    callService('get_account_settings', args),
  updateNotificationEmail: (args: WithoutServer<'update_notification_email'>) =>
    callService('update_notification_email', args),
  listLanguages: () => callService('list_languages', {}),
  updateLanguage: (args: WithoutServer<'update_language'>) => callService('update_language', args),
  uploadLogo: (args: WithoutServer<'upload_logo'>) => callService('upload_logo', args),
  deleteAccountLogo: (args: WithoutServer<'delete_account_logo'>) =>
    callService('delete_account_logo', args),
  publishGallery: (args: WithoutServer<'publish_gallery'>) => callService('publish_gallery', args),
  exportSelected: (args: WithoutServer<'export_selected'>) => callService('export_selected', args),
  fetchSelections: (args: WithoutServer<'fetch_selections'>) =>
    callService('fetch_selections', args),
  downloadAnnotations: (args: WithoutServer<'download_annotations'>) =>
    callService('download_annotations', args),
  fetchAnnotatedPhotos: (args: WithoutServer<'fetch_annotated_photos'>) =>
    callService('fetch_annotated_photos', args),
  precheckExportConflicts: (args: ArgumentsOf<'precheck_export_conflicts'>) =>
    call('precheck_export_conflicts', args),
  precheckAnnotationConflicts: (args: ArgumentsOf<'precheck_annotation_conflicts'>) =>
    call('precheck_annotation_conflicts', args),
  readApiKey: () => call('read_api_key', {}),
  storeApiKey: (args: ArgumentsOf<'store_api_key'>) => call('store_api_key', args),
} as const;

// ---- progress events and their readers -----------------------------------------------------------

export const progressEvents = {
  publish: 'watermark://publish-progress',
  export: 'watermark://selection-export-progress',
  annotation: 'watermark://annotation-download-progress',
} as const satisfies Record<string, keyof Events>;

// The native side sends each status with its fields: only the tag is looked at, so that a
// record of another kind, or none at all, is passed over.
function tagged<R extends { status: string }>(record: unknown): R | undefined {
  if (typeof record !== 'object' || record === null || !('status' in record)) return undefined;
  return typeof record.status === 'string' ? (record as R) : undefined;
}

export const readPublishProgress = (record: unknown) => tagged<PublishProgress>(record);
export const readSelectionExportProgress = (record: unknown) =>
  tagged<SelectionExportProgress>(record);
export const readAnnotationDownloadProgress = (record: unknown) =>
  tagged<AnnotationDownloadProgress>(record);
